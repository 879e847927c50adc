#include "quorvane/workbooks/cell_text.h"

#include <gtest/gtest.h>

#include <string>

#include "quorvane/workbooks/inventory_workbook.h"
#include "quorvane/workbooks/workbook_options.h"

namespace quorvane::workbooks {
namespace {

TEST(SafeText, GuardsTextsThatSpreadsheetsWouldReadAsFormulas) {
  const struct {
    const char* value;
    const char* expected;
  } cases[] = {
      {"=SUM(A1:A9)", "'=SUM(A1:A9)"},
      {"+86 电话", "'+86 电话"},
      {"-草稿.docx", "'-草稿.docx"},
      {"@提及", "'@提及"},
      {"＝全角等号", "＝全角等号"},  // only the ASCII signs count
      {"'已有撇号", "'已有撇号"},
      {"a=b", "a=b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_text(c.value), c.expected) << c.value;
}

TEST(FitCellText, KeepsWhatACellCanStoreAndCutsTheRest) {
  const struct {
    std::string text;
    size_t limit;
    std::string expected;
  } cases[] = {
      {"普通文本 plain", 100, "普通文本 plain"},
      {"tab\tline\ncr\r", 100, "tab\tline\ncr\r"},
      {"a\x01"
       "b\x1f"
       "c\x7f",
       100, "abc\x7f"},
      {"x\uFFFEy\uFFFFz", 100, "xyz"},
      // A literal escape sequence is escaped, so it shows as written.
      {"file_x0041_.txt", 100, "file_x005F_x0041_.txt"},
      {"_x00G1_ _x004_", 100, "_x00G1_ _x004_"},
      // Exactly at the limit stays whole; one over is cut to fit with "…".
      {"abcde", 5, "abcde"},
      {"abcdef", 5, "abcd…"},
      {"文档文档文档", 5, "文档文档…"},
      // Characters beyond the basic plane take two units.
      {"ab😀cd", 5, "ab😀…"},
      {"abc😀", 4, "abc…"},
      {"ab😀", 4, "ab😀"},
      // Dropped characters take no room.
      {"abcde\x01", 5, "abcde"},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_cell_text(c.text, c.limit), c.expected) << c.text;
}

TEST(FitCellText, CutsAtTheWorksheetLimit) {
  const std::string exact(kMaxCellText, 'a');
  EXPECT_EQ(fit_cell_text(exact), exact);
  const std::string fitted = fit_cell_text(std::string(kMaxCellText + 10, 'a'));
  EXPECT_EQ(fitted, std::string(kMaxCellText - 1, 'a') + "…");
}

TEST(WorksheetTime, KeepsTheWallClockTimeAndDropsTheOffset) {
  const auto t = worksheet_time("2023-05-06T14:30:59+08:00");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(*t, (DateTime{2023, 5, 6, 14, 30, 59}));
  EXPECT_EQ(worksheet_time("2023-05-06T14:30:59-05:00"), t);
  EXPECT_EQ(worksheet_time("1900-01-01T00:00:00+00:00"), (DateTime{1900, 1, 1, 0, 0, 0}));
  // Worksheet dates begin in 1900; other texts are not times.
  EXPECT_FALSE(worksheet_time("1899-12-31T23:59:59+00:00"));
  EXPECT_FALSE(worksheet_time(""));
  EXPECT_FALSE(worksheet_time("昨天"));
}

TEST(ListSheets, ContinueOnNumberedSheets) {
  EXPECT_EQ(list_sheet_name("整改清单", 1), "整改清单");
  EXPECT_EQ(list_sheet_name("整改清单", 2), "整改清单 (2)");
  const struct {
    int64_t rows, header_row, max_rows, sheets;
  } cases[] = {
      {0, 1, 1048576, 1},       {1048575, 1, 1048576, 1}, {1048576, 1, 1048576, 2},
      {1048572, 4, 1048576, 1}, {1048573, 4, 1048576, 2}, {7, 1, 4, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list_sheet_count(c.rows, c.header_row, c.max_rows), c.sheets) << c.rows;
  }
}

}  // namespace
}  // namespace quorvane::workbooks
