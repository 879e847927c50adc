// A streaming search for merged-cell ranges in raw worksheet XML bytes.
//
// Finds, from left to right and without overlap, every match of the byte
// pattern
//     <mergeCell\s+ref="([A-Z]+)(\d+):([A-Z]+)(\d+)"
// where \s is one of the ASCII bytes space, tab, LF, VT, FF, CR and \d an
// ASCII digit. The bytes may arrive in pieces of any size: the matches are
// exactly those of a search over all the bytes at once, also when one spans
// the boundary between pieces.

#ifndef QUORVANE_PARSERS_XLSX_MERGE_SCAN_H_
#define QUORVANE_PARSERS_XLSX_MERGE_SCAN_H_

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace quorvane::parsers::xlsx {

// A matched range's first and last row numbers (leading zeros allowed).
// Numbers too large for 64 bits are held as INT64_MAX.
struct MergeRows {
  int64_t start_row = 0;
  int64_t end_row = 0;

  bool operator==(const MergeRows&) const = default;
};

class MergeCellScanner {
 public:
  explicit MergeCellScanner(std::function<void(const MergeRows&)> on_match)
      : on_match_(std::move(on_match)) {}

  // Scans the next piece of the bytes.
  void feed(std::string_view bytes);

 private:
  enum class State : uint8_t {
    kSearch,       // looking for "<"
    kLiteral,      // inside "<mergeCell"
    kSpace,        // at least one white-space byte needed
    kMoreSpace,    // more white space, or "ref=\""
    kRefLiteral,   // inside "ref=\""
    kStartColumn,  // [A-Z]+
    kStartRow,     // \d+ then ":"
    kEndColumn,    // [A-Z]+
    kEndRow,       // \d+ then "\""
  };

  void restart(char c);
  void step(char c);

  std::function<void(const MergeRows&)> on_match_;
  State state_ = State::kSearch;
  size_t literal_pos_ = 0;
  int column_letters_ = 0;
  int64_t start_row_ = 0;
  int64_t end_row_ = 0;
};

}  // namespace quorvane::parsers::xlsx

#endif  // QUORVANE_PARSERS_XLSX_MERGE_SCAN_H_
