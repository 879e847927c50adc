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
  const int index = column - 'A' + 1;
  for (const Rule& rule : rules) {
    const std::string formula =
        std::string("$") + column + std::to_string(first_row) + "=\"" + rule.value + "\"";
    sheet.add_formula_rule(first_row, index, last_row, formula, rule.fill);
  }
}

}  // namespace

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
  sheet.autofilter(header_row, 1, last_row, last_column);
  for (int k = 0; k < last_column; ++k) sheet.set_column_width(k + 1, columns[k].width);
}

void write_data_row(Sheet& sheet, int64_t row, const std::vector<CellValue>& values,
                    const std::vector<Format>& formats) {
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
