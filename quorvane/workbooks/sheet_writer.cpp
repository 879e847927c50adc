/*
 * Wraps libxlsxwriter behind WorkbookWriter, which owns the library's workbook, and the Sheet
 * objects it hands out. Sheets are added, filled with formats obtained from the same writer, and
 * written to disk by save(), which ends the use of every Sheet and Format. Rows and columns count
 * from 1 here and are converted to the library's zero-based indexes at each call. Library errors
 * that are checked end in fail(), which throws WorkbookError with the library's message and the
 * path.
 */
#include "quorvane/workbooks/sheet_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <string>

#include "quorvane/errors.h"
#include "quorvane/platform/platform.h"
#include "quorvane/workbooks/cell_text.h"

namespace quorvane::workbooks {

namespace {

// Row 5 becomes index 4. Callers must pass 1 or more, since 0 would wrap around to the largest
// unsigned index.
lxw_row_t row_index(int64_t row) { return static_cast<lxw_row_t>(row - 1); }
lxw_col_t column_index(int column) { return static_cast<lxw_col_t>(column - 1); }

uint8_t horizontal(HAlign a) {
  switch (a) {
    case HAlign::kCenter:
      return LXW_ALIGN_CENTER;
    case HAlign::kRight:
      return LXW_ALIGN_RIGHT;
    case HAlign::kGeneral:
      break;
  }
  return LXW_ALIGN_NONE;
}

uint8_t vertical(VAlign a) {
  switch (a) {
    case VAlign::kCenter:
      return LXW_ALIGN_VERTICAL_CENTER;
    case VAlign::kTop:
      return LXW_ALIGN_VERTICAL_TOP;
    case VAlign::kBottom:
      break;
  }
  return LXW_ALIGN_NONE;
}

}  // namespace

void Sheet::check(int error) const {
  if (error != LXW_NO_ERROR) book_->fail(error);
}

// In constant-memory mode the library flushes a row as soon as a later one starts and then ignores
// cells for earlier rows without an error. With in_order_ set this throws instead: after row 5,
// row 5 may be reached again but row 4 may not.
void Sheet::reach_row(int64_t row) {
  if (in_order_ && row < current_row_) {
    throw WorkbookError("工作表“" + name_ + "”的第 " + std::to_string(row) +
                        " 行在后面的行之后写入：'" + platform::path_to_utf8(book_->path()) + "'");
  }
  current_row_ = std::max(current_row_, row);
}

void Sheet::write(int64_t row, int column, const CellValue& value, Format format) {
  reach_row(row);
  const lxw_row_t r = row_index(row);
  const lxw_col_t c = column_index(column);
  if (const auto* text = std::get_if<std::string>(&value)) {
    // An empty text is an empty cell that keeps its format.
    if (text->empty()) {
      check(worksheet_write_blank(sheet_, r, c, format.format_));
    } else {
      // The fitted text is a temporary that lives until the call ends, which is enough because the
      // library does not keep the pointer.
      check(worksheet_write_string(sheet_, r, c, fit_cell_text(*text).c_str(), format.format_));
    }
  } else if (const auto* number = std::get_if<double>(&value)) {
    check(worksheet_write_number(sheet_, r, c, *number, format.format_));
  } else {
    const DateTime& t = std::get<DateTime>(value);
    // The library stores a date as a serial number, so the cell reads as a date only if format
    // carries a date number format.
    lxw_datetime when{t.year, t.month, t.day, t.hour, t.minute, t.second};
    check(worksheet_write_datetime(sheet_, r, c, &when, format.format_));
  }
}

// Moves the sheet on to last_row, so in an ordered sheet the earlier rows of the range are closed
// afterwards. The range must span more than one cell, because the library rejects a single-cell
// merge and check then throws.
void Sheet::merge(int64_t first_row, int first_column, int64_t last_row, int last_column,
                  const std::string& text, Format format) {
  reach_row(first_row);
  reach_row(last_row);
  // The library writes the text into the top-left cell and blank cells with
  // the format into the rest of the range, row by row.
  check(worksheet_merge_range(sheet_, row_index(first_row), column_index(first_column),
                              row_index(last_row), column_index(last_column),
                              fit_cell_text(text).c_str(), format.format_));
}

void Sheet::set_row_height(int64_t row, double points) {
  reach_row(row);
  check(worksheet_set_row(sheet_, row_index(row), points, nullptr));
}

// A declared width of 28 is passed as about 27.29, which is 191 pixels; the padding makes it 196,
// and 196 / 7 is 28 again.
void Sheet::set_column_width(int column, double characters) {
  // The library stores a width w as the whole pixels of w characters of 7
  // pixels plus 5 pixels of padding, expressed in characters again. Giving it
  // w - 5/7 stores exactly w, the width the column is declared with.
  const double width = characters - 5.0 / 7.0;
  check(worksheet_set_column(sheet_, column_index(column), column_index(column), width, nullptr));
}

void Sheet::hide_gridlines() { worksheet_gridlines(sheet_, LXW_HIDE_ALL_GRIDLINES); }

Format Sheet::format(const CellStyle& style) { return book_->format(style); }

void Sheet::freeze_rows(int64_t rows) {
  // No row_index here: the library wants the index of the first row that scrolls, which equals the
  // count of frozen rows. Freezing 4 rows passes index 4, that is row 5.
  worksheet_freeze_panes(sheet_, static_cast<lxw_row_t>(rows), 0);
}

void Sheet::autofilter(int64_t first_row, int first_column, int64_t last_row, int last_column) {
  check(worksheet_autofilter(sheet_, row_index(first_row), column_index(first_column),
                             row_index(last_row), column_index(last_column)));
}

void Sheet::add_formula_rule(int64_t first_row, int column, int64_t last_row,
                             const std::string& formula, uint32_t fill) {
  lxw_conditional_format rule{};
  rule.type = LXW_CONDITIONAL_TYPE_FORMULA;
  // The cast only satisfies the library's non-const field; the library copies the text, so formula
  // need not outlive the call.
  rule.value_string = const_cast<char*>(formula.c_str());
  rule.format = book_->fill_format(fill);
  check(worksheet_conditional_format_range(sheet_, row_index(first_row), column_index(column),
                                           row_index(last_row), column_index(column), &rule));
}

void Sheet::set_page_setup(const PageSetup& setup) {
  if (setup.paper > 0) worksheet_set_paper(sheet_, static_cast<uint8_t>(setup.paper));
  if (setup.landscape) worksheet_set_landscape(sheet_);
  worksheet_set_margins(sheet_, setup.margin_left, setup.margin_right, setup.margin_top,
                        setup.margin_bottom);
  if (setup.fit_pages_wide > 0) {
    worksheet_fit_to_pages(sheet_, static_cast<uint16_t>(setup.fit_pages_wide),
                           static_cast<uint16_t>(setup.fit_pages_tall));
  }
  // The check also keeps 0 away from row_index, where it would wrap.
  if (setup.repeat_first_row > 0) {
    check(worksheet_repeat_rows(sheet_, row_index(setup.repeat_first_row),
                                row_index(setup.repeat_last_row)));
  }
  if (!setup.footer.empty()) check(worksheet_set_footer(sheet_, setup.footer.c_str()));
}

WorkbookWriter::WorkbookWriter(std::filesystem::path path, WriterOptions options)
    : path_(std::move(path)), options_(options) {
  lxw_workbook_options lxw_options{};
  lxw_options.constant_memory = options.constant_memory ? LXW_TRUE : LXW_FALSE;
  // Large inventories can pass the 4 GiB of a plain ZIP member.
  lxw_options.use_zip64 = LXW_TRUE;
  const std::string file = platform::path_to_utf8(path_);
  book_ = workbook_new_opt(file.c_str(), &lxw_options);
  if (book_ == nullptr) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
}

WorkbookWriter::~WorkbookWriter() {
  if (book_ != nullptr) lxw_workbook_free(book_);
}

Sheet& WorkbookWriter::add_sheet(std::string_view name) {
  // A string_view need not end in a null character, which the library's C strings require.
  const std::string title(name);
  // Validated separately because workbook_add_worksheet reports a bad name only as a null pointer,
  // without the reason.
  const lxw_error valid = workbook_validate_sheet_name(book_, title.c_str());
  if (valid != LXW_NO_ERROR) fail(valid);
  lxw_worksheet* sheet = workbook_add_worksheet(book_, title.c_str());
  if (sheet == nullptr) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
  // Each Sheet is held by pointer, so a returned reference stays valid when later sheets make the
  // vector grow. The Sheet also keeps a pointer to this writer, which must stay at its address
  // while sheets are in use.
  sheets_.push_back(
      std::unique_ptr<Sheet>(new Sheet(this, sheet, title, options_.constant_memory)));
  return *sheets_.back();
}

// Returns the existing format when an equal style was asked for before, so asking again for every
// sheet adds nothing to the workbook. The lxw_format belongs to the workbook and is freed with it.
Format WorkbookWriter::format(const CellStyle& style) {
  for (const auto& [known, format] : formats_) {
    if (known == style) return Format(format);
  }
  lxw_format* f = workbook_add_format(book_);
  if (f == nullptr) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
  format_set_font_name(f, kFontName);
  format_set_font_size(f, style.font_size);
  if (style.bold) format_set_bold(f);
  if (style.font_color != kNoColor) format_set_font_color(f, style.font_color);
  if (style.fill != kNoColor) {
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, style.fill);
  }
  // Both alignments go through format_set_align, which tells horizontal from vertical by the
  // constant, so the second call does not undo the first.
  if (style.horizontal != HAlign::kGeneral) format_set_align(f, horizontal(style.horizontal));
  if (style.vertical != VAlign::kBottom) format_set_align(f, vertical(style.vertical));
  if (style.wrap) format_set_text_wrap(f);
  if (style.bottom_border != kNoColor) {
    format_set_bottom(f, LXW_BORDER_THIN);
    format_set_bottom_color(f, style.bottom_border);
  }
  if (!style.number_format.empty()) format_set_num_format(f, style.number_format.c_str());
  formats_.emplace_back(style, f);
  return Format(f);
}

// Kept apart from formats_ because a conditional format should change only the fill and leave the
// cell's font and alignment alone.
lxw_format* WorkbookWriter::fill_format(uint32_t fill) {
  for (const auto& [known, format] : fills_) {
    if (known == fill) return format;
  }
  lxw_format* f = workbook_add_format(book_);
  if (f == nullptr) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
  format_set_pattern(f, LXW_PATTERN_SOLID);
  format_set_bg_color(f, fill);
  fills_.emplace_back(fill, f);
  return f;
}

void WorkbookWriter::save() {
  if (book_ == nullptr) fail(LXW_ERROR_NULL_PARAMETER_IGNORED);
  // workbook_close frees the workbook whatever the outcome.
  lxw_workbook* book = book_;
  // Cleared before closing so that, if fail() throws below, the destructor does not free the
  // workbook a second time. A second save() finds null and throws.
  book_ = nullptr;
  const lxw_error error = workbook_close(book);
  if (error != LXW_NO_ERROR) fail(error);
}

// Does not return, so code after a null check that calls it can rely on the pointer.
void WorkbookWriter::fail(int error) const {
  throw WorkbookError("无法写入工作簿（" +
                      std::string(lxw_strerror(static_cast<lxw_error>(error))) + "）：'" +
                      platform::path_to_utf8(path_) + "'");
}

}  // namespace quorvane::workbooks
