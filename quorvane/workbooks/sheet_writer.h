// A thin C++ layer over the workbook writer library: a workbook being built,
// its worksheets and cell formats. Rows and columns count from 1 as a
// spreadsheet shows them (row 1, column A = 1).
//
//   WorkbookWriter book(path);
//   Sheet& sheet = book.add_sheet("名称");
//   sheet.write(1, 1, std::string("文本"), book.format(header_style()));
//   book.save();
//
// In constant-memory mode (the default) each row is kept only until a later
// row is written, so rows must be written in increasing order and a row's
// height set before its cells. Every failure of the library is thrown as
// WorkbookError naming the workbook's path.

#ifndef QUORVANE_WORKBOOKS_SHEET_WRITER_H_
#define QUORVANE_WORKBOOKS_SHEET_WRITER_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "quorvane/workbooks/cell_style.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace quorvane::workbooks {

// A date and time of day without a time zone, as a worksheet stores it.
struct DateTime {
  int year = 1900;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  double second = 0;

  bool operator==(const DateTime&) const = default;
};

// The value of one cell: text, a real number or a date and time.
using CellValue = std::variant<std::string, double, DateTime>;

// A registered cell format of one workbook.
class Format {
 public:
  Format() = default;

 private:
  friend class Sheet;
  friend class WorkbookWriter;
  explicit Format(lxw_format* format) : format_(format) {}
  lxw_format* format_ = nullptr;
};

// How a sheet prints: paper, orientation, margins, scaling, the rows
// repeated atop every page and the page footer. The defaults are the
// format's own (the printer's paper, portrait, no scaling, no footer).
struct PageSetup {
  int paper = 0;  // the format's paper code: 9 is A4, 0 the printer's default
  bool landscape = false;
  // Margins in inches.
  double margin_left = 0.7;
  double margin_right = 0.7;
  double margin_top = 0.75;
  double margin_bottom = 0.75;
  // Shrinks the printed area to this many pages across (0: no shrinking)
  // and down (0: as many as the rows need).
  int fit_pages_wide = 0;
  int fit_pages_tall = 0;
  // Rows printed atop every page, counted from 1; none when 0.
  int64_t repeat_first_row = 0;
  int64_t repeat_last_row = 0;
  // The footer in the format's header/footer codes ("&C" centre, "&P" page
  // number, "&N" number of pages); empty: none.
  std::string footer;
};

// The largest row number of a worksheet.
inline constexpr int64_t kMaxSheetRows = 1048576;

class WorkbookWriter;

class Sheet {
 public:
  const std::string& name() const { return name_; }

  // The format for `style` in this sheet's workbook.
  Format format(const CellStyle& style);

  // Writes `value` into the cell at (`row`, `column`) with `format`. Texts
  // are fitted to what a cell can hold (fit_cell_text) and always stored as
  // text, never as a formula.
  void write(int64_t row, int column, const CellValue& value, Format format);

  // Merges the range and writes `text` (fitted as by write) into its
  // top-left cell; `format` applies to every cell of the range.
  void merge(int64_t first_row, int first_column, int64_t last_row, int last_column,
             const std::string& text, Format format);

  void set_row_height(int64_t row, double points);
  // Width in characters as the spreadsheet shows it.
  void set_column_width(int column, double characters);
  void hide_gridlines();
  // Keeps rows 1 to `rows` in view; no columns are frozen.
  void freeze_rows(int64_t rows);
  void autofilter(int64_t first_row, int first_column, int64_t last_row, int last_column);
  // Adds a conditional-formatting rule of the formula kind over one column
  // range, filling matching cells solid with `fill`. Rules take priority in
  // the order they are added.
  void add_formula_rule(int64_t first_row, int column, int64_t last_row, const std::string& formula,
                        uint32_t fill);
  // Sets how the sheet prints; cells and their formats are left alone.
  void set_page_setup(const PageSetup& setup);

 private:
  friend class WorkbookWriter;
  Sheet(WorkbookWriter* book, lxw_worksheet* sheet, std::string name, bool in_order)
      : book_(book), sheet_(sheet), name_(std::move(name)), in_order_(in_order) {}
  void check(int error) const;
  // In constant-memory mode the library silently drops what goes to a row
  // before the current one; this turns that into an error.
  void reach_row(int64_t row);

  WorkbookWriter* book_;
  lxw_worksheet* sheet_;
  std::string name_;
  bool in_order_;
  int64_t current_row_ = 0;
};

struct WriterOptions {
  // Keep one row at a time in memory instead of the whole workbook.
  bool constant_memory = true;
};

class WorkbookWriter {
 public:
  // Starts a workbook that save() writes to `path`. Throws WorkbookError when
  // the library cannot start one.
  explicit WorkbookWriter(std::filesystem::path path, WriterOptions options = {});
  // Discards the workbook when it was not saved.
  ~WorkbookWriter();
  WorkbookWriter(const WorkbookWriter&) = delete;
  WorkbookWriter& operator=(const WorkbookWriter&) = delete;

  // Adds a worksheet named `name` after the existing ones; the first one is
  // the active sheet. Throws WorkbookError for a name the format does not
  // allow or that is taken.
  Sheet& add_sheet(std::string_view name);

  // The format for `style`, registered once per distinct style.
  Format format(const CellStyle& style);

  // Writes the workbook to its path. Throws WorkbookError naming the path
  // when it cannot be written completely. The writer can only be saved once.
  void save();

  const std::filesystem::path& path() const { return path_; }

 private:
  friend class Sheet;
  [[noreturn]] void fail(int error) const;
  lxw_format* fill_format(uint32_t fill);

  std::filesystem::path path_;
  WriterOptions options_;
  lxw_workbook* book_ = nullptr;
  std::vector<std::unique_ptr<Sheet>> sheets_;
  std::vector<std::pair<CellStyle, lxw_format*>> formats_;
  std::vector<std::pair<uint32_t, lxw_format*>> fills_;
};

}  // namespace quorvane::workbooks

#endif  // QUORVANE_WORKBOOKS_SHEET_WRITER_H_
