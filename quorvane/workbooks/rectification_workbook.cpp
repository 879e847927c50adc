/*
 * Picks out the records that have issues and writes them twice: as counts on a one-page overview
 * sheet and as rows on one or more list sheets. create_rectification_workbook gathers pointers to
 * those records once, and both write_overview and write_list read from that same vector, so the
 * total on the overview agrees with the rows listed. Each sheet is filled from top to bottom,
 * since Sheet can refuse a row above one already reached. The finished writer is returned unsaved.
 */
#include "quorvane/workbooks/rectification_workbook.h"

#include <vector>

#include "quorvane/contact_assets/branding.h"
#include "quorvane/models/vocabulary.h"
#include "quorvane/text/unicode.h"
#include "quorvane/workbooks/cell_text.h"
#include "quorvane/workbooks/sheet_layout.h"

namespace quorvane::workbooks {

namespace {

constexpr const char* kOverviewSheet = "整改概览";
constexpr const char* kListSheet = "整改清单";
constexpr int kOverviewLastColumn = 5;  // E
// One width for each column A to E; write_overview reads kOverviewLastColumn entries, so the two
// change together.
constexpr double kOverviewWidths[] = {20, 22, 24, 30, 20};

constexpr const char* kExplanation =
    "知识库建设，不是只把文件导入系统。在这之前，还要完成版本确认、资料清理、格式处理、"
    "使用范围划分和知识库规划。\n\n"
    "免费预约一次30分钟报告解读，帮您确认哪些问题最值得先处理，以及知识库项目应该从哪里开始。";

// The overview's priority rows: rows 7 to 9 in this order.
struct PriorityRow {
  const char* priority;
  const char* meaning;
  uint32_t fill;
};
// The order matters twice: entry k lands in row 7 + k, and write_overview shows the count of entry
// 0 next to the HIGH label in row 4.
constexpr PriorityRow kPriorityRows[] = {
    {models::HIGH, "不处理就无法正常使用，建议首先解决。", RED},
    {models::MEDIUM, "可能影响知识库效果或产生错误口径。", ORANGE},
    {models::LOW, "不影响第一阶段建设，可以逐步完善。", GRAY},
};
constexpr double kPriorityRowHeight = 28;

// The order must match the values in write_list. The third and sixth entries are the columns that
// the status and priority rules there name as 'C' and 'F'.
constexpr ListColumn kListColumns[] = {
    {"文件名称", 28},     {"所在位置", 46}, {"当前情况", 15},   {"发现的问题", 42},
    {"建议怎么处理", 48}, {"处理顺序", 14}, {"建议知识库", 24},
};
constexpr int64_t kListHeaderRow = 1;

CellStyle counts_style(bool bold) {
  return {.font_size = 11,
          .bold = bold,
          .font_color = BLUE,
          .fill = LIGHT_BLUE,
          .horizontal = HAlign::kCenter,
          .vertical = VAlign::kCenter};
}

CellStyle priority_row_style(uint32_t fill) {
  return {
      .font_size = 10, .font_color = TEXT, .fill = fill, .vertical = VAlign::kCenter, .wrap = true};
}

CellStyle next_step_style() {
  return {.font_size = 14,
          .bold = true,
          .font_color = WHITE,
          .fill = BLUE,
          .vertical = VAlign::kCenter};
}

// Wrapping is needed for more than long lines: the blank line inside kExplanation shows as a break
// only in a wrapped cell. The same holds for branding_style and the line breaks of branding_text.
CellStyle explanation_style() {
  return {.font_size = 10,
          .font_color = TEXT,
          .fill = LIGHT_BLUE,
          .vertical = VAlign::kTop,
          .wrap = true};
}

CellStyle branding_style() {
  return {
      .font_size = 10, .bold = true, .font_color = BLUE, .vertical = VAlign::kCenter, .wrap = true};
}

std::string branding_text() {
  return std::string(contact_assets::BRAND_NAME) + "\n" + contact_assets::BRAND_POSITIONING + "\n" +
         "手机/微信：" + contact_assets::CONTACT + "｜微信公众号：" +
         contact_assets::WECHAT_OFFICIAL + "｜小红书：" + contact_assets::XIAOHONGSHU;
}

// Fills rows 1 and 2 (title), 4 (totals), 6 to 9 (priority table), 12 to 15 (next step) and 17 to
// 18 (branding), in that order. A new block has to be written at its place in this sequence, not
// appended at the end, because a sheet written in order throws on an earlier row.
void write_overview(Sheet& sheet, const scanner::ScanResult& result, const std::string& company,
                    const std::vector<const models::FileRecord*>& problems) {
  sheet.hide_gridlines();
  for (int k = 0; k < kOverviewLastColumn; ++k) sheet.set_column_width(k + 1, kOverviewWidths[k]);
  set_print_layout(sheet, /*repeated_row=*/0, /*one_page=*/true);
  add_title(sheet, "文档整改清单", safe_text(company + "｜" + contact_assets::BRAND_NAME),
            kOverviewLastColumn);

  // Counted as doubles because that is the number type a cell takes. A record whose priority
  // matches no entry is counted in none of them, though it is still in problems.size(): ten
  // problems with 3, 5 and 1 matches show 10 in B4 but 3, 5 and 1 in rows 7 to 9.
  double by_priority[std::size(kPriorityRows)] = {};
  for (const models::FileRecord* record : problems) {
    for (size_t k = 0; k < std::size(kPriorityRows); ++k) {
      if (record->priority == kPriorityRows[k].priority) by_priority[k] += 1;
    }
  }

  const Format counts = sheet.format(counts_style(false));
  const Format counts_bold = sheet.format(counts_style(true));
  sheet.set_row_height(4, 34);
  sheet.write(4, 1, std::string("需要整改的资料"), counts);
  sheet.write(4, 2, static_cast<double>(problems.size()), counts_bold);
  sheet.write(4, 3, std::string(models::HIGH), counts);
  sheet.write(4, 4, by_priority[0], counts_bold);
  sheet.write(4, 5, "共盘点 " + text::group_thousands(result.total_files()) + " 份", counts);

  const Format header = sheet.format(header_style());
  sheet.write(6, 1, std::string("处理顺序"), header);
  sheet.write(6, 2, std::string("数量"), header);
  sheet.merge(6, 3, 6, 5, std::string("怎么理解"), header);

  for (size_t k = 0; k < std::size(kPriorityRows); ++k) {
    const int64_t row = 7 + static_cast<int64_t>(k);
    const Format style = sheet.format(priority_row_style(kPriorityRows[k].fill));
    sheet.set_row_height(row, kPriorityRowHeight);
    sheet.write(row, 1, std::string(kPriorityRows[k].priority), style);
    sheet.write(row, 2, by_priority[k], style);
    sheet.merge(row, 3, row, 5, std::string(kPriorityRows[k].meaning), style);
  }

  sheet.set_row_height(12, 30);
  sheet.merge(12, 1, 12, 5, std::string("下一步：知识治理"), sheet.format(next_step_style()));
  sheet.merge(13, 1, 15, 5, std::string(kExplanation), sheet.format(explanation_style()));
  // Rows are finished in order: row 18 is set only once the merge has
  // written row 17.
  sheet.set_row_height(17, 34);
  sheet.merge(17, 1, 18, 5, branding_text(), sheet.format(branding_style()));
  sheet.set_row_height(18, 34);
}

// One list sheet holding problems[first, last).
void write_list(Sheet& sheet, const std::vector<const models::FileRecord*>& problems, size_t first,
                size_t last) {
  sheet.set_row_height(kListHeaderRow, kHeaderRowHeight);
  style_header(sheet, kListHeaderRow, kListColumns);

  // The seven columns share one style, so the same handle is repeated to give write_data_row a
  // format for each value.
  const std::vector<Format> formats(std::size(kListColumns), sheet.format(data_style()));
  int64_t row = kListHeaderRow;
  for (size_t i = first; i < last; ++i) {
    const models::FileRecord& r = *problems[i];
    write_data_row(
        sheet, ++row,
        {safe_text(r.file_name), safe_text(r.relative_path), r.use_status, safe_text(r.issues),
         safe_text(r.recommendation), r.priority, r.suggested_knowledge_base},
        formats);
  }
  style_data_sheet(sheet, kListColumns, kListHeaderRow, row);
  // An empty range leaves row on the header, and there are no data cells for the rules to cover.
  if (row > kListHeaderRow) {
    add_status_rules(sheet, 'C', kListHeaderRow + 1, row);
    add_priority_rules(sheet, 'F', kListHeaderRow + 1, row);
  }
}

}  // namespace

std::unique_ptr<WorkbookWriter> create_rectification_workbook(const scanner::ScanResult& result,
                                                              const std::string& company,
                                                              const std::filesystem::path& path,
                                                              const WorkbookOptions& options) {
  // These point into result.records, so the records must stay unchanged while the sheets are
  // written. The pointers are not kept after this function returns.
  std::vector<const models::FileRecord*> problems;
  for (const models::FileRecord& record : result.records) {
    if (!record.issues.empty()) problems.push_back(&record);
  }

  auto book = std::make_unique<WorkbookWriter>(path, options.writer);
  // Added first so that it is the first tab, which is the one a workbook opens on by default.
  write_overview(book->add_sheet(kOverviewSheet), result, company, problems);

  const int64_t sheets = list_sheet_count(static_cast<int64_t>(problems.size()), kListHeaderRow,
                                          options.max_sheet_rows);
  // Only the header row is taken off here, as list sheets have no title block. With max_sheet_rows
  // 4 a sheet holds 3 records, so 7 problems split into [0, 3), [3, 6) and [6, 7), each starting
  // at row 2.
  const auto per_sheet = static_cast<size_t>(options.max_sheet_rows - kListHeaderRow);
  for (int64_t n = 1; n <= sheets; ++n) {
    const size_t first = static_cast<size_t>(n - 1) * per_sheet;
    const size_t last = std::min(problems.size(), first + per_sheet);
    write_list(book->add_sheet(list_sheet_name(kListSheet, n)), problems, first, last);
  }
  return book;
}

}  // namespace quorvane::workbooks
