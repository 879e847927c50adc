// Moving a formula to another cell, as a spreadsheet program does when it
// fills a shared formula across its range.

#ifndef QUORVANE_PARSERS_XLSX_FORMULA_SHIFT_H_
#define QUORVANE_PARSERS_XLSX_FORMULA_SHIFT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::parsers::xlsx {

// `formula` (without its leading "=") with every relative cell, row and
// column reference moved by `rows` and `columns`; parts marked absolute with
// "$" stay. Text in string literals, quoted sheet names and brackets, sheet
// names before "!" and function names are left alone. A reference moved off
// the sheet becomes "#REF!".
std::string shift_formula(std::string_view formula, int64_t rows, int64_t columns);

}  // namespace quorvane::parsers::xlsx

#endif  // QUORVANE_PARSERS_XLSX_FORMULA_SHIFT_H_
