// Unicode helpers over UTF-8 text.
//
// All text in the program is valid UTF-8 held in std::string. Lengths,
// positions and windows count code points. Byte-wise comparison of UTF-8
// strings orders them by code point, so std::string's own comparison is the
// code-point order the program sorts by.

#ifndef QUORVANE_TEXT_UNICODE_H_
#define QUORVANE_TEXT_UNICODE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quorvane::text {

// Decodes the code point starting at byte `i` of valid UTF-8 `s` and advances
// `i` past it.
char32_t next_code_point(std::string_view s, size_t& i);

// Appends the UTF-8 encoding of `c` to `out`. Surrogates and values above
// U+10FFFF are written as U+FFFD.
void append_utf8(std::string& out, char32_t c);

std::u32string to_u32(std::string_view s);
std::string to_utf8(std::u32string_view s);

// Number of code points in valid UTF-8 `s`.
size_t length(std::string_view s);

// Byte offset of code point `index` (or s.size() when past the end).
size_t byte_offset(std::string_view s, size_t index);

// The byte offset `n` code points before byte `offset` of valid UTF-8 `s`
// (or 0), and `n` code points after it (or s.size()); `offset` lies between
// code points.
size_t back_code_points(std::string_view s, size_t offset, size_t n);
size_t forward_code_points(std::string_view s, size_t offset, size_t n);

// True for the white-space set: U+0009–U+000D, U+001C–U+001F, U+0020, U+0085,
// U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_space(char32_t c);

// `s` without white space at either end.
std::string trim(std::string_view s);

// True when every code point of `s` is white space (also for empty `s`).
bool is_blank(std::string_view s);

// Content characters: U+3400–U+9FFF, ASCII letters and ASCII digits.
bool is_content_char(char32_t c);
int64_t count_content_characters(std::string_view s);

// The most bytes of text handed to the Unicode library in one call. It
// counts lengths in 32 bits, so longer texts are processed in pieces, cut
// where the result cannot differ from a single pass; a case mapping may
// triple a piece and still fit.
inline constexpr size_t kMaxIcuPieceBytes = size_t{1} << 28;

// The three mappings below take texts of any length. `max_piece_bytes` is
// for tests of the cutting. A text in which a whole piece offers no place to
// cut (that many bytes of combining marks in a row, say) throws
// TextLimitError. A failure of the Unicode library throws
// UnicodeProcessingError, or MissingComponentError when its data is missing.

// Unicode normalisation form KC.
std::string nfkc(std::string_view s, size_t max_piece_bytes = kMaxIcuPieceBytes);

// Full Unicode case folding (default, not Turkic).
std::string casefold(std::string_view s, size_t max_piece_bytes = kMaxIcuPieceBytes);

// Full Unicode lower-case mapping (root locale).
std::string lower(std::string_view s, size_t max_piece_bytes = kMaxIcuPieceBytes);

// NFKC followed by full case folding, without normalising again.
std::string nfkc_casefold(std::string_view s);

// The piece size nfkc_casefold_pieces() and NfkcCasefoldStream aim at.
// NFKC may grow a piece eighteen-fold, and the Unicode library holds it
// twice more as UTF-16 while mapping it, so pieces are kept small.
inline constexpr size_t kNfkcStreamPieceBytes = size_t{64} << 10;

// Calls `sink` with consecutive pieces whose concatenation is
// nfkc_casefold(s), normalising about `piece_bytes` of `s` at a time, so
// memory follows the piece size however much the mapping grows the text
// (NFKC can make one code point eighteen). A piece is cut at a
// normalisation boundary; where none lies within `piece_bytes`, the piece
// runs on to the next one, and past kMaxIcuPieceBytes without one it
// throws TextLimitError, as nfkc() does.
void nfkc_casefold_pieces(std::string_view s, const std::function<void(std::string_view)>& sink,
                          size_t piece_bytes = kNfkcStreamPieceBytes);

// nfkc_casefold() of a text that arrives in pieces: each call hands `sink`
// the folded form of what can be settled so far, cut at normalisation
// boundaries, so the pieces `sink` receives, joined, are nfkc_casefold() of
// the joined text. Holds about kNfkcStreamPieceBytes of text; past
// kMaxIcuPieceBytes without a boundary it throws TextLimitError.
class NfkcCasefoldStream {
 public:
  explicit NfkcCasefoldStream(std::function<void(std::string_view)> sink);

  // Adds the next piece of the text (valid UTF-8, ending between code
  // points).
  void add(std::string_view piece);
  // Folds what is still held; the text ends here.
  void finish();

 private:
  std::function<void(std::string_view)> sink_;
  std::string held_;
};

// The Unicode general category of `c` as its two-letter name ("Lu", "Nd",
// "Cn", ...).
const char* general_category(char32_t c);

// True when `c` has general category Nd.
bool is_decimal_digit(char32_t c);

// The decimal value 0–9 of an Nd character, or -1.
int decimal_value(char32_t c);

// Replaces every byte sequence that is not valid UTF-8 by U+FFFD (one per
// invalid byte); valid input is returned unchanged.
std::string sanitize_utf8(std::string_view bytes);

// True when `bytes` is valid UTF-8 (no surrogates, no overlongs).
bool is_valid_utf8(std::string_view bytes);

// Groups thousands with commas: 1234567 -> "1,234,567".
std::string group_thousands(int64_t value);

}  // namespace quorvane::text

#endif  // QUORVANE_TEXT_UNICODE_H_
