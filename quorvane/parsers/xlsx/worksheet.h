// Streaming the rows of one worksheet part (see workbook.h for the rules).

#ifndef QUORVANE_PARSERS_XLSX_WORKSHEET_H_
#define QUORVANE_PARSERS_XLSX_WORKSHEET_H_

#include <functional>
#include <string>

#include "quorvane/parsers/ooxml/zip_archive.h"
#include "quorvane/parsers/xlsx/cell_styles.h"
#include "quorvane/parsers/xlsx/shared_strings.h"
#include "quorvane/parsers/xlsx/workbook.h"

namespace quorvane::parsers::xlsx {

// Parses worksheet part `part` of `archive`, resolving shared strings and
// number formats through `strings` and `styles`, and passes each row to
// `on_row`. Throws ValueError when the part is not a worksheet or holds an
// invalid cell reference, row number, number or truth value.
void read_worksheet(const ooxml::ZipArchive& archive, const std::string& part,
                    SharedStrings& strings, CellStyles& styles, bool date1904,
                    const std::function<void(const Row&)>& on_row);

}  // namespace quorvane::parsers::xlsx

#endif  // QUORVANE_PARSERS_XLSX_WORKSHEET_H_
