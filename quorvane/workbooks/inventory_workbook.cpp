/*
 * Turns the records of a scan into list sheets, one row per record, and hands the writer back
 * unsaved. create_inventory_workbook cuts the records into ranges that fit a sheet and gives each
 * to write_sheet, which fills the sheet from the title down and adds the sheet-wide finish last,
 * once the final row is known. worksheet_time makes a real date cell out of a record's time text;
 * when it cannot, the text itself is written.
 */
#include "quorvane/workbooks/inventory_workbook.h"

#include <algorithm>
#include <vector>

#include "quorvane/calendar/iso_time.h"
#include "quorvane/contact_assets/branding.h"
#include "quorvane/errors.h"
#include "quorvane/text/unicode.h"
#include "quorvane/workbooks/cell_text.h"
#include "quorvane/workbooks/sheet_layout.h"

namespace quorvane::workbooks {

namespace {

constexpr const char* kInventorySheet = "完整文档台账";
constexpr int64_t kHeaderRow = 4;
constexpr int kLastColumn = 8;  // H

// The order here must match the values and formats in write_sheet. The number of entries must
// equal kLastColumn, and the sixth is the column the status rules name as 'F'.
constexpr ListColumn kColumns[] = {
    {"文件名称", 28},     {"所在位置", 48}, {"文件类型", 18},   {"文件大小（MB）", 16},
    {"最后修改时间", 20}, {"当前情况", 15}, {"发现的问题", 44}, {"建议知识库", 24},
};

constexpr double kBytesPerMb = 1048576.0;

// The data style with its own alignment and number format, not wrapped.
CellStyle data_column_style(HAlign horizontal, const char* number_format) {
  CellStyle s = data_style();
  s.horizontal = horizontal;
  s.wrap = false;
  s.number_format = number_format;
  return s;
}

// One inventory sheet holding records[first, last).
void write_sheet(Sheet& sheet, const scanner::ScanResult& result, const std::string& subtitle,
                 size_t first, size_t last) {
  add_title(sheet, "完整文档台账", subtitle, kLastColumn);
  sheet.set_row_height(kHeaderRow, kHeaderRowHeight);
  style_header(sheet, kHeaderRow, kColumns);

  const Format data = sheet.format(data_style());
  // write_data_row pairs value k with formats[k], so this needs an entry for each of the eight
  // values.
  const std::vector<Format> formats = {
      data,
      data,
      data,
      sheet.format(data_column_style(HAlign::kRight, "0.00 \"MB\"")),
      sheet.format(data_column_style(HAlign::kCenter, "yyyy-mm-dd hh:mm")),
      data,
      data,
      data};
  int64_t row = kHeaderRow;
  for (size_t i = first; i < last; ++i) {
    const models::FileRecord& r = result.records[i];
    const std::optional<DateTime> time = worksheet_time(r.modified_at);
    write_data_row(sheet, ++row,
                   {safe_text(r.file_name), safe_text(r.relative_path), r.display_type,
                    static_cast<double>(r.size_bytes) / kBytesPerMb,
                    time ? CellValue(*time) : CellValue(safe_text(r.modified_at)), r.use_status,
                    safe_text(r.issues), r.suggested_knowledge_base},
                   formats);
  }
  style_data_sheet(sheet, kColumns, kHeaderRow, row);
  // Without records row is still 4, and the rules would span the reversed range 5 to 4.
  if (row > kHeaderRow) add_status_rules(sheet, 'F', kHeaderRow + 1, row);
}

}  // namespace

std::optional<DateTime> worksheet_time(const std::string& iso_text) {
  calendar::IsoFields f;
  try {
    f = calendar::parse_iso_fields(iso_text);
  } catch (const ValueError&) {
    return std::nullopt;
  }
  if (f.year < 1900) return std::nullopt;
  // Microseconds become a fraction of the second: 30 and 500000 give 30.5.
  return DateTime{f.year, f.month,  f.day,
                  f.hour, f.minute, f.second + static_cast<double>(f.microsecond) / 1e6};
}

std::unique_ptr<WorkbookWriter> create_inventory_workbook(const scanner::ScanResult& result,
                                                          const std::string& company,
                                                          const std::filesystem::path& path,
                                                          const WorkbookOptions& options) {
  const std::string subtitle =
      safe_text(company + "｜共 " + text::group_thousands(result.total_files()) + " 份资料｜" +
                contact_assets::BRAND_NAME);
  auto book = std::make_unique<WorkbookWriter>(path, options.writer);
  const size_t total = result.records.size();
  const int64_t sheets =
      list_sheet_count(static_cast<int64_t>(total), kHeaderRow, options.max_sheet_rows);
  // The title block and header take four rows of every sheet. With max_sheet_rows 10 a sheet holds
  // 6 records, so 14 records split into [0, 6), [6, 12) and [12, 14), each starting at row 5.
  const auto per_sheet = static_cast<size_t>(options.max_sheet_rows - kHeaderRow);
  for (int64_t n = 1; n <= sheets; ++n) {
    const size_t first = static_cast<size_t>(n - 1) * per_sheet;
    const size_t last = std::min(total, first + per_sheet);
    write_sheet(book->add_sheet(list_sheet_name(kInventorySheet, n)), result, subtitle, first,
                last);
  }
  return book;
}

}  // namespace quorvane::workbooks
