// Settings of the workbook builders that callers other than tests leave as
// they are.

#ifndef QUORVANE_WORKBOOKS_WORKBOOK_OPTIONS_H_
#define QUORVANE_WORKBOOKS_WORKBOOK_OPTIONS_H_

#include <cstdint>

#include "quorvane/workbooks/sheet_writer.h"

namespace quorvane::workbooks {

struct WorkbookOptions {
  WriterOptions writer;
  // The rows a worksheet has; a list longer than fits goes on over further
  // sheets named "名称 (2)", "名称 (3)"... with the same header.
  int64_t max_sheet_rows = kMaxSheetRows;
};

// The name of sheet `number` (from 1) of a list named `base`: `base` itself,
// then "base (2)", "base (3)"...
std::string list_sheet_name(const std::string& base, int64_t number);

// The number of sheets a list of `rows` data rows below a header in row
// `header_row` needs: at least one, so an empty list still shows its header.
int64_t list_sheet_count(int64_t rows, int64_t header_row, int64_t max_sheet_rows);

}  // namespace quorvane::workbooks

#endif  // QUORVANE_WORKBOOKS_WORKBOOK_OPTIONS_H_
