// Collects a document's texts in reading order and normalises them as they
// come, so a document of millions of small texts (spreadsheet cells) does not
// keep millions of separate strings alive.
//
// finish() returns exactly what normalize_text returns for the whole list of
// parts added: every part stripped of white space, empty ones dropped, the
// rest joined with "\n".
//
// Every reader (plain text, PDF, Word, spreadsheet, presentation) collects
// its text here.
//
// A document's text is not bounded by its size: one long shared string can
// be named by every cell of a sheet, one content stream drawn by every page
// of a PDF. So the parts added are limited in total size, and add() gives up
// with TextLimitError past the limit instead of exhausting memory. The
// texts a reader builds before adding them (a paragraph, a cell, a shared
// string) are checked against the same limit while they grow, so a single
// enormous text node is refused before it is held whole.

#ifndef QUORVANE_PARSERS_TEXT_COLLECTOR_H_
#define QUORVANE_PARSERS_TEXT_COLLECTOR_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::parsers {

// The most bytes of parts one document's collector accepts.
inline constexpr uint64_t kMaxTextBytes = 128ull << 20;

// Strips each part of white space at both ends, drops the empty ones and
// joins the rest with "\n".
std::string normalize_text(const std::vector<std::string>& parts);

// Throws TextLimitError when a text of `bytes` bytes exceeds `max_bytes`.
void check_text_bytes(uint64_t bytes, uint64_t max_bytes = kMaxTextBytes);

// Appends `piece` to `text`; throws TextLimitError instead when `text` would
// grow past `max_bytes`.
void append_bounded(std::string& text, std::string_view piece, uint64_t max_bytes = kMaxTextBytes);

class TextCollector {
 public:
  explicit TextCollector(uint64_t max_bytes = kMaxTextBytes) : max_bytes_(max_bytes) {}

  // Throws TextLimitError when the parts added, `part` included, exceed the
  // collector's limit.
  void add(std::string part);
  // Throws TextLimitError when `pending_bytes` more would take the parts
  // added past the collector's limit: readers call it while a part still
  // grows.
  void check_room(uint64_t pending_bytes) const;
  // The normalised text of every part added so far. Leaves the collector
  // empty.
  std::string finish();

 private:
  void flush();

  uint64_t max_bytes_;
  uint64_t added_bytes_ = 0;
  std::vector<std::string> pending_;
  std::string text_;
};

}  // namespace quorvane::parsers

#endif  // QUORVANE_PARSERS_TEXT_COLLECTOR_H_
