// A1-style cell references: column letters and row numbers.

#ifndef QUORVANE_PARSERS_XLSX_CELL_REFERENCE_H_
#define QUORVANE_PARSERS_XLSX_CELL_REFERENCE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::parsers::xlsx {

// The largest column (XFD) and row a worksheet has.
inline constexpr int64_t kMaxColumn = 16384;
inline constexpr int64_t kMaxRow = 1048576;

struct CellPosition {
  int64_t row = 0;     // 1-based
  int64_t column = 0;  // 1-based: A = 1

  bool operator==(const CellPosition&) const = default;
};

// The number of column letters "A".."XFD" (either case), or nothing when
// `letters` is empty, holds another character or lies past XFD.
std::optional<int64_t> column_number(std::string_view letters);

// The letters of column `column` (1 = "A"); `column` must be >= 1.
std::string column_letters(int64_t column);

// Parses "B12" (either case, no "$") into a position within the sheet's
// bounds, or nothing.
std::optional<CellPosition> parse_cell_reference(std::string_view reference);

}  // namespace quorvane::parsers::xlsx

#endif  // QUORVANE_PARSERS_XLSX_CELL_REFERENCE_H_
