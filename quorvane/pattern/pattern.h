// Text patterns: compiled once, matched from any number of threads.
//
// Pattern syntax is the familiar Perl/Python one. Its meaning is fixed here,
// whatever the engine underneath does by default:
//   - matching is leftmost-first with backtracking: alternatives are tried in
//     the written order, repetitions are greedy unless marked lazy (`*?`) or
//     possessive (`*+`), and the first successful way wins;
//   - `\d` is any character of general category Nd (Unicode 15.0), `\D` any
//     other character;
//   - `\s` is exactly the program's white-space set (text::is_space), `\S`
//     any other character; all four class escapes also work inside brackets,
//     so `[^\S\n]` is white space other than the line feed;
//   - bracket ranges such as `[0-9]` and `[A-Z]` are plain code-point ranges;
//   - with `ignore_case`, letters match their case variants; a pattern `i`,
//     `I` (alone or inside a range) also matches U+0130 and U+0131, `s` also
//     U+017F and `k` also U+212A;
//   - with `multi_line`, `^` matches at the start of the text and after every
//     line feed (also after a final one) and `$` at the end of the text and
//     before every line feed; no other character ends a line. Without it,
//     `^` matches only at the start and `$` at the end or before a final line
//     feed; `.` matches anything but a line feed unless `dot_all` is set;
//   - look-behind (fixed length per alternative) and look-ahead, atomic
//     groups, `\A`, `\Z` (end of text), `\uXXXX`, `\UXXXXXXXX`, `\xHH`;
//   - as engine extensions `\G` (the position the current search started
//     from) and the backtracking verbs `(*SKIP)`, `(*PRUNE)`, `(*COMMIT)`.
// `\w`, `\b`, `\p{..}`, `\N{..}` and flags inside the pattern (other than a
// leading `(?imsx)`) are refused rather than given a meaning that might differ.
//
// Text is valid UTF-8 and every position is a byte offset into it. A `bytes`
// pattern matches raw bytes instead: `\d` is [0-9], `\s` the six ASCII
// white-space bytes, case only ASCII.
//
// Counting and iteration take non-overlapping matches from left to right: the
// next search starts where the previous match ended; after an empty match a
// non-empty match at the same place is tried first, else the search moves
// one character on.
//
// A match never gives up quietly: when the engine hits a resource limit the
// call throws PatternLimitError, so a count is always complete. Malformed
// UTF-8 text throws ValueError.

#ifndef QUORVANE_PATTERN_PATTERN_H_
#define QUORVANE_PATTERN_PATTERN_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::pattern {

struct PatternOptions {
  bool ignore_case = false;  // also set by a leading (?i)
  bool multi_line = false;   // (?m)
  bool dot_all = false;      // (?s)
  bool verbose = false;      // (?x): white space and #-comments outside brackets are ignored
  bool bytes = false;        // match raw bytes rather than UTF-8 text

  // The engine's resource limit for one search; 0 keeps its default
  // (ten million backtracking steps). Stepping back over a run of characters
  // counts one step per character, so a linear pattern that may step back
  // over runs of tens of millions of characters needs a higher match_limit.
  uint32_t match_limit = 0;

  // Also prepares the pattern's fast form for PieceCursor, which otherwise
  // matches with the slower plain engine.
  bool in_pieces = false;
};

// A pattern as written, with its options: the form in which constant tables
// hold patterns until they are compiled.
struct PatternSource {
  std::string_view text;
  PatternOptions options;
};

// Whether a text still needs its UTF-8 checked. Checking takes a pass over
// the text per call; a caller that runs several patterns over one text it has
// checked itself (text::is_valid_utf8) passes kTrusted. A kTrusted text that
// is not valid UTF-8 gives undefined results.
enum class Utf8 { kCheck, kTrusted };

// A byte range [begin, end) of the text.
struct Span {
  size_t begin = 0;
  size_t end = 0;

  bool operator==(const Span&) const = default;
};

class Pattern {
 public:
  // Compiles `source`. Throws ValueError when the pattern is malformed or
  // uses syntax outside the set above.
  explicit Pattern(std::string_view source, const PatternOptions& options = {});
  explicit Pattern(const PatternSource& source) : Pattern(source.text, source.options) {}
  ~Pattern();
  Pattern(Pattern&&) noexcept;
  Pattern& operator=(Pattern&&) noexcept;
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  const std::string& source() const { return source_; }

  // True when the pattern matches somewhere in `text`.
  bool contains(std::string_view text, Utf8 check = Utf8::kCheck) const;

  // The number of non-overlapping matches in `text`.
  size_t count(std::string_view text, Utf8 check = Utf8::kCheck) const;

  // `text` with every non-overlapping match removed.
  std::string remove_all(std::string_view text) const;

 private:
  friend class MatchCursor;
  friend class PieceCursor;
  struct Engine;

  std::string source_;
  std::unique_ptr<Engine> engine_;
};

// Walks the non-overlapping matches of one pattern over one text, left to
// right. Holds its own match state, so any number of cursors may run on one
// Pattern at once. `pattern` and `text` must outlive the cursor.
class MatchCursor {
 public:
  MatchCursor(const Pattern& pattern, std::string_view text, Utf8 check = Utf8::kCheck);
  ~MatchCursor();
  MatchCursor(const MatchCursor&) = delete;
  MatchCursor& operator=(const MatchCursor&) = delete;

  // Moves to the next match; false when there is none.
  bool next();

  // The current match (valid after next() returned true), in bytes.
  Span span() const { return span_; }
  std::optional<Span> group(int number) const;

 private:
  const Pattern& pattern_;
  std::string_view text_;
  struct State;
  std::unique_ptr<State> state_;
  Span span_;
  size_t next_start_ = 0;
  bool after_empty_ = false;
  bool done_ = false;
};

// Walks the non-overlapping matches of one pattern over a text that arrives
// in pieces and is never held whole. The caller keeps a window of the text:
// it appends each piece to the window, asks for matches, and may then drop
// the bytes before needed_from() from the window's front (telling the cursor
// with dropped()). The matches, counted over all pieces, are exactly those a
// MatchCursor finds over the whole text: a search that reaches the end of
// the window before it can tell whether it matches waits for the next piece.
// A pattern must not use `\G`, whose meaning depends on where a search
// resumes. The window must be valid UTF-8 and end between code points.
class PieceCursor {
 public:
  // `before` and `after`: how many code points the caller needs to see on
  // either side of each match (or up to the text's start or end).
  explicit PieceCursor(const Pattern& pattern, size_t before = 0, size_t after = 0);
  ~PieceCursor();
  PieceCursor(PieceCursor&&) noexcept;
  PieceCursor& operator=(PieceCursor&&) = delete;
  PieceCursor(const PieceCursor&) = delete;
  PieceCursor& operator=(const PieceCursor&) = delete;

  // The next match in `window`, as a byte range of it, with `before` and
  // `after` code points around it inside the window; nullopt when no further
  // match can be told before more text arrives, or, when `at_end` says the
  // window reaches the end of the text, when there is none left. Throws
  // PatternLimitError as a MatchCursor does.
  std::optional<Span> next(std::string_view window, bool at_end);

  // The first byte of the window the cursor will look at again.
  size_t needed_from() const { return keep_; }

  // Tells the cursor that the caller dropped `bytes` (at most needed_from())
  // from the front of the window.
  void dropped(size_t bytes);

 private:
  const Pattern* pattern_;
  struct State;
  std::unique_ptr<State> state_;
  size_t lookbehind_ = 1;  // code points kept before the next search
  size_t after_ = 0;
  size_t next_start_ = 0;
  size_t keep_ = 0;
  bool dropped_any_ = false;
  bool after_empty_ = false;
};

}  // namespace quorvane::pattern

#endif  // QUORVANE_PATTERN_PATTERN_H_
