/*
 * Holds the look the workbooks have in common, expressed as calls on a Sheet. add_title,
 * style_header and write_data_row write cells and row heights, so callers use them from the top
 * row down. style_data_sheet and the rule functions touch no cells and come after the data,
 * because they need the number of the last row.
 */
#include "quorvane/workbooks/sheet_layout.h"

#include "quorvane/models/vocabulary.h"

namespace quorvane::workbooks {

namespace {

struct Rule {
  const char* value;
  uint32_t fill;
};

constexpr Rule kStatusRules[] = {
    {models::READY, GREEN}, {models::NEEDS_WORK, ORANGE}, {models::NOT_READY, RED}};
constexpr Rule kPriorityRules[] = {
    {models::HIGH, RED}, {models::MEDIUM, ORANGE}, {models::LOW, GRAY}};

// One rule per entry, comparing each cell with its own row's cell of
// `column`: $C2="可直接使用".
template <size_t N>
void add_rules(Sheet& sheet, char column, int64_t first_row, int64_t last_row,
               const Rule (&rules)[N]) {
  // Turns a single letter into a column number, 'C' into 3 and 'F' into 6, so columns beyond Z
  // cannot be named this way.
  const int index = column - 'A' + 1;
  for (const Rule& rule : rules) {
    // Only the column is fixed by the dollar sign. The row stays relative, so a rule written for
    // row 2 tests C3 when it is applied to row 3.
    const std::string formula =
        std::string("$") + column + std::to_string(first_row) + "=\"" + rule.value + "\"";
    sheet.add_formula_rule(first_row, index, last_row, formula, rule.fill);
  }
}

// Paper code of A4 in the workbook format.
constexpr int kA4 = 9;

}  // namespace

void set_print_layout(Sheet& sheet, int64_t repeated_row, bool one_page) {
  PageSetup setup;
  setup.paper = kA4;
  setup.landscape = true;
  setup.margin_left = 0.4;
  setup.margin_right = 0.4;
  setup.margin_top = 0.6;
  setup.margin_bottom = 0.7;  // room for the footer, printed 0.3 inch above the edge
  setup.fit_pages_wide = 1;
  // Zero lets the sheet run to as many pages as its rows need.
  setup.fit_pages_tall = one_page ? 1 : 0;
  // With repeated_row 0 both ends are 0, which set_page_setup takes as no repeated rows.
  setup.repeat_first_row = repeated_row;
  setup.repeat_last_row = repeated_row;
  setup.footer = "&C第 &P 页，共 &N 页";
  sheet.set_page_setup(setup);
}

void add_title(Sheet& sheet, std::string_view title, std::string_view subtitle, int last_column) {
  sheet.set_row_height(1, kTitleRowHeight);
  sheet.merge(1, 1, 1, last_column, std::string(title), sheet.format(title_style()));
  sheet.set_row_height(2, kSubtitleRowHeight);
  sheet.merge(2, 1, 2, last_column, std::string(subtitle), sheet.format(subtitle_style()));
}

void style_header(Sheet& sheet, int64_t row, std::span<const ListColumn> columns) {
  const Format header = sheet.format(header_style());
  for (size_t k = 0; k < columns.size(); ++k) {
    sheet.write(row, static_cast<int>(k) + 1, std::string(columns[k].header), header);
  }
}

void style_data_sheet(Sheet& sheet, std::span<const ListColumn> columns, int64_t header_row,
                      int64_t last_row) {
  const int last_column = static_cast<int>(columns.size());
  sheet.hide_gridlines();
  sheet.freeze_rows(header_row);
  // Without data last_row equals header_row and the filter covers the header alone.
  sheet.autofilter(header_row, 1, last_row, last_column);
  for (int k = 0; k < last_column; ++k) sheet.set_column_width(k + 1, columns[k].width);
  set_print_layout(sheet, header_row, /*one_page=*/false);
}

void write_data_row(Sheet& sheet, int64_t row, const std::vector<CellValue>& values,
                    const std::vector<Format>& formats) {
  // Setting the height already reaches the row; the cells may follow because the same row can be
  // reached again. formats needs at least as many entries as values.
  sheet.set_row_height(row, kDataRowHeight);
  for (size_t k = 0; k < values.size(); ++k) {
    sheet.write(row, static_cast<int>(k) + 1, values[k], formats[k]);
  }
}

void add_status_rules(Sheet& sheet, char column, int64_t first_row, int64_t last_row) {
  add_rules(sheet, column, first_row, last_row, kStatusRules);
}

void add_priority_rules(Sheet& sheet, char column, int64_t first_row, int64_t last_row) {
  add_rules(sheet, column, first_row, last_row, kPriorityRules);
}

}  // namespace quorvane::workbooks
