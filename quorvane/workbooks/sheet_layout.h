// The parts both workbooks share: the title block, header rows, the finish
// of a data sheet and the conditional-formatting rules.

#ifndef QUORVANE_WORKBOOKS_SHEET_LAYOUT_H_
#define QUORVANE_WORKBOOKS_SHEET_LAYOUT_H_

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "quorvane/workbooks/sheet_writer.h"

namespace quorvane::workbooks {

// Row heights in points.
inline constexpr double kTitleRowHeight = 34;
inline constexpr double kSubtitleRowHeight = 24;
inline constexpr double kHeaderRowHeight = 30;
inline constexpr double kDataRowHeight = 36;

// Rows 1 and 2: `title` over A1 to the last column merged, in title style,
// 34 points high; `subtitle` over A2 to the last column merged, in subtitle
// style, 24 points high. The subtitle is written as given (callers guard it).
void add_title(Sheet& sheet, std::string_view title, std::string_view subtitle, int last_column);

// A column of a list: its header text and its width in characters.
struct ListColumn {
  const char* header;
  double width;
};

// Writes the headers of `columns` into row `row` from column A in header
// style.
void style_header(Sheet& sheet, int64_t row, std::span<const ListColumn> columns);

// How every sheet prints: A4 landscape with narrow margins, all columns
// shrunk to one page wide (the rows take as many pages as they need) and
// "第 n 页，共 m 页" centred in the footer. Row `repeated_row` (none when 0)
// prints atop every page. With `one_page` the sheet is shrunk to a single
// page, so a short sheet such as the overview is never cut.
void set_print_layout(Sheet& sheet, int64_t repeated_row, bool one_page);

// The sheet-wide finish of a list of `columns` with its header in row
// `header_row` and data down to `last_row` (the header row itself when there
// is no data): grid lines hidden, the rows down to the header frozen, an auto
// filter from A(header_row) to the last column of `last_row`, the column
// widths from column A on, and the print layout with the header row atop
// every page. The rows above the header (a title block) print once, at the
// top of the first page, which always holds them whole. The header row gets its style and height
// from style_header, data rows theirs as they are written (write_data_row).
void style_data_sheet(Sheet& sheet, std::span<const ListColumn> columns, int64_t header_row,
                      int64_t last_row);

// Writes one data row: 36 points high, value k into column k + 1 with
// format k.
void write_data_row(Sheet& sheet, int64_t row, const std::vector<CellValue>& values,
                    const std::vector<Format>& formats);

// The use-status rules over `column` (a letter) from `first_row` to
// `last_row`: "可直接使用" green, "整理后使用" orange, "暂不能使用" red.
void add_status_rules(Sheet& sheet, char column, int64_t first_row, int64_t last_row);

// The priority rules over `column`: "优先处理" red, "建议处理" orange,
// "后续优化" gray.
void add_priority_rules(Sheet& sheet, char column, int64_t first_row, int64_t last_row);

}  // namespace quorvane::workbooks

#endif  // QUORVANE_WORKBOOKS_SHEET_LAYOUT_H_
