// The texts that go into worksheet cells.

#ifndef QUORVANE_WORKBOOKS_CELL_TEXT_H_
#define QUORVANE_WORKBOOKS_CELL_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane::workbooks {

// The text guard for outside texts: a text that begins with "=", "+", "-"
// or "@" gets an apostrophe in front, so no spreadsheet reads it as a
// formula. The apostrophe is part of the text. (An absent value is the empty
// text, which stays empty.)
std::string safe_text(std::string_view value);

// The most characters (UTF-16 code units) a cell can hold.
inline constexpr size_t kMaxCellText = 32767;

// `text` in the form a cell can store and show as it stands: control
// characters other than tab, line feed and carriage return (and the
// non-characters U+FFFE, U+FFFF) are dropped; a literal "_xHHHH_", which
// spreadsheets read as an escaped character, is escaped so it shows as
// written; and a text longer than `limit` UTF-16 code units is cut to fit,
// ending in "…". `text` is valid UTF-8.
std::string fit_cell_text(std::string_view text, size_t limit = kMaxCellText);

}  // namespace quorvane::workbooks

#endif  // QUORVANE_WORKBOOKS_CELL_TEXT_H_
