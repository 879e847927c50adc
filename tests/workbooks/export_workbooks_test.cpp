#include "quorvane/workbooks/export_workbooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/parsers/xlsx/workbook.h"
#include "quorvane/workbooks/cell_text.h"
#include "quorvane/workbooks/inventory_workbook.h"
#include "quorvane/workbooks/rectification_workbook.h"
#include "quorvane/workbooks/sheet_writer.h"
#include "tests/report/report_records.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace quorvane::workbooks {
namespace {

namespace fs = std::filesystem;
using testing::read_all;
using testing::scan_of;
using testing::TempDir;
using testing::with_issues;

// The texts of column A of every row of every sheet, by sheet title.
std::vector<std::pair<std::string, std::vector<std::string>>> first_column(const fs::path& path) {
  parsers::xlsx::Workbook book(path);
  std::vector<std::pair<std::string, std::vector<std::string>>> sheets;
  for (size_t i = 0; i < book.sheets().size(); ++i) {
    std::vector<std::string> texts;
    book.read_rows(i, [&](const parsers::xlsx::Row& row) {
      if (!row.cells.empty() && row.cells[0].column == 1) texts.push_back(row.cells[0].text);
    });
    sheets.emplace_back(book.sheets()[i].title, texts);
  }
  return sheets;
}

// Names in `folder` other than the two workbooks and the report.
std::vector<std::string> leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != kRectificationFileName && name != kInventoryFileName) names.push_back(name);
  }
  return names;
}

TEST(ExportWorkbooks, WritesBothIntoANewFolder) {
  TempDir dir;
  const scanner::ScanResult result =
      scan_of({with_issues("a.docx", "内容较短"), with_issues("b.pdf", "")});
  const fs::path folder = dir.path() / "输出" / "第二层";

  const WorkbookPaths paths = export_workbooks(result, folder, "远山科技");

  EXPECT_EQ(paths.rectification, fs::weakly_canonical(folder) / fs::path(u8"文档整改清单.xlsx"));
  EXPECT_EQ(paths.inventory, fs::weakly_canonical(folder) / fs::path(u8"完整文档台账.xlsx"));
  const auto rectification = first_column(paths.rectification);
  ASSERT_EQ(rectification.size(), 2u);
  EXPECT_EQ(rectification[0].first, "整改概览");
  EXPECT_EQ(rectification[1].first, "整改清单");
  EXPECT_EQ(rectification[1].second, (std::vector<std::string>{"文件名称", "a.docx"}));
  const auto inventory = first_column(paths.inventory);
  ASSERT_EQ(inventory.size(), 1u);
  EXPECT_EQ(inventory[0].second,
            (std::vector<std::string>{"完整文档台账", "远山科技｜共 2 份资料｜澄序知识工坊",
                                      "文件名称", "a.docx", "b.pdf"}));
  EXPECT_TRUE(leftovers(folder).empty());
}

TEST(ExportWorkbooks, LongListsContinueOnFurtherSheets) {
  TempDir dir;
  std::vector<models::FileRecord> records;
  for (int i = 1; i <= 7; ++i) records.push_back(with_issues("f" + std::to_string(i), "问题"));
  WorkbookOptions options;
  options.max_sheet_rows = 7;  // list: 6 rows a sheet; inventory: 3 rows a sheet

  const WorkbookPaths paths = export_workbooks(scan_of(records), dir.path(), "甲", options);

  const auto rectification = first_column(paths.rectification);
  ASSERT_EQ(rectification.size(), 3u);
  EXPECT_EQ(rectification[1].first, "整改清单");
  EXPECT_EQ(rectification[1].second,
            (std::vector<std::string>{"文件名称", "f1", "f2", "f3", "f4", "f5", "f6"}));
  EXPECT_EQ(rectification[2].first, "整改清单 (2)");
  EXPECT_EQ(rectification[2].second, (std::vector<std::string>{"文件名称", "f7"}));

  const auto inventory = first_column(paths.inventory);
  std::vector<std::string> titles, names;
  for (const auto& [title, texts] : inventory) {
    titles.push_back(title);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[2], "文件名称") << title;  // the same header on every sheet
    names.insert(names.end(), texts.begin() + 3, texts.end());
  }
  EXPECT_EQ(titles,
            (std::vector<std::string>{"完整文档台账", "完整文档台账 (2)", "完整文档台账 (3)"}));
  EXPECT_EQ(names, (std::vector<std::string>{"f1", "f2", "f3", "f4", "f5", "f6", "f7"}));
}

TEST(ExportWorkbooks, OverlongTextsAreCutToFitNotDropped) {
  TempDir dir;
  models::FileRecord record = with_issues("长问题.docx", std::string(40000, 'x'));
  const WorkbookPaths paths = export_workbooks(scan_of({record}), dir.path());
  parsers::xlsx::Workbook book(paths.inventory);
  std::string issues;
  book.read_rows(0, [&](const parsers::xlsx::Row& row) {
    for (const parsers::xlsx::Cell& cell : row.cells) {
      if (row.number == 5 && cell.column == 7) issues = cell.text;  // G5
    }
  });
  EXPECT_TRUE(issues == std::string(kMaxCellText - 1, 'x') + "…") << issues.size();
}

TEST(ExportWorkbooks, AFileThatDoesNotReopenFailsNamingThePath) {
  TempDir dir;
  const fs::path broken = dir.write("broken.xlsx", "PK\x03\x04 not really");
  try {
    check_reopens(broken, dir.path() / "文档整改清单.xlsx");
    FAIL() << "no error";
  } catch (const WorkbookError& error) {
    EXPECT_NE(std::string(error.what()).find("文档整改清单.xlsx"), std::string::npos)
        << error.what();
  }
}

TEST(ExportWorkbooks, AWorkbookThatCannotBePutInPlaceLeavesBothAndNoTemporaryFile) {
  TempDir dir;
  const fs::path folder = dir.mkdir("out");
  // A folder where the inventory should go: it cannot be replaced.
  dir.mkdir("out/完整文档台账.xlsx");
  EXPECT_THROW(export_workbooks(scan_of({with_issues("a.docx", "问题")}), folder),
               IsADirectoryError);
  EXPECT_FALSE(fs::exists(folder / fs::path(u8"文档整改清单.xlsx")));
  EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
}

TEST(SheetWriter, WritingAnEarlierRowAfterALaterOneIsAnError) {
  TempDir dir;
  WorkbookWriter book(dir.path() / "a.xlsx");
  Sheet& sheet = book.add_sheet("表");
  const Format format = book.format(data_style());
  sheet.write(3, 1, std::string("c"), format);
  EXPECT_THROW(sheet.write(2, 1, std::string("b"), format), WorkbookError);
  EXPECT_THROW(sheet.set_row_height(1, 20), WorkbookError);
}

TEST(SheetWriter, SheetNamesTheFormatRefusesAreErrors) {
  TempDir dir;
  WorkbookWriter book(dir.path() / "a.xlsx");
  book.add_sheet("表");
  EXPECT_THROW(book.add_sheet("表"), WorkbookError);
  EXPECT_THROW(book.add_sheet("a/b"), WorkbookError);
}

// A 1 MB file system, mounted for the test, that fills up part way through
// an export.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!disk_.available()) GTEST_SKIP() << disk_.reason();
    mount_point_ = disk_.root();
  }
  void fill(uintmax_t keep) { disk_.fill(keep); }

  TempDir dir_;
  testing::SmallDisk disk_{dir_};
  fs::path mount_point_;
};

TEST_F(FullDisk, AFailedExportLeavesTheOlderGoodFilesAsTheyWere) {
  const fs::path folder = mount_point_ / "out";
  const WorkbookPaths first = export_workbooks(scan_of({with_issues("a.docx", "问题")}), folder);
  const std::string rectification = read_all(first.rectification);
  const std::string inventory = read_all(first.inventory);

  // Thousands of records with long texts do not fit in what is left.
  std::vector<models::FileRecord> records;
  records.reserve(3000);
  for (int i = 0; i < 3000; ++i) {
    records.push_back(with_issues("文件" + std::to_string(i) + std::string(200, 'z'), "问题"));
  }
  fill(16 * 1024);
  EXPECT_THROW(export_workbooks(scan_of(records), folder), Error);

  EXPECT_EQ(read_all(first.rectification), rectification);
  EXPECT_EQ(read_all(first.inventory), inventory);
  EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvane::workbooks
