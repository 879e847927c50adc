/*
 * Names and counts the sheets that one long list is spread over.
 */
#include "quorvane/workbooks/workbook_options.h"

#include <string>

namespace quorvane::workbooks {

std::string list_sheet_name(const std::string& base, int64_t number) {
  return number <= 1 ? base : base + " (" + std::to_string(number) + ")";
}

int64_t list_sheet_count(int64_t rows, int64_t header_row, int64_t max_sheet_rows) {
  const int64_t per_sheet = max_sheet_rows - header_row;
  if (rows <= 0) return 1;
  // Rounds up: 11 rows at 10 per sheet give 20 / 10 = 2.
  return (rows + per_sheet - 1) / per_sheet;
}

}  // namespace quorvane::workbooks
