#include "quorvane/exporters/export_scan_result.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/parsers/xlsx/workbook.h"
#include "tests/report/report_records.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace quorvane::exporters {
namespace {

namespace fs = std::filesystem;
using testing::scan_of;
using testing::TempDir;
using testing::with_issues;

TEST(ExportScanResult, WritesTheReportAndBothWorkbooks) {
  TempDir dir;
  const fs::path folder = dir.path() / "结果" / "新";
  const ExportPaths paths =
      export_scan_result(scan_of({with_issues("a.docx", "问题")}), folder, "远山");
  const fs::path absolute = fs::weakly_canonical(folder);
  EXPECT_EQ(paths.report, absolute / fs::path(u8"Quorvane报告.html"));
  EXPECT_EQ(paths.rectification, absolute / fs::path(u8"文档整改清单.xlsx"));
  EXPECT_EQ(paths.inventory, absolute / fs::path(u8"完整文档台账.xlsx"));
  EXPECT_TRUE(fs::is_regular_file(paths.report));
  EXPECT_NO_THROW(parsers::xlsx::Workbook{paths.rectification});
  EXPECT_NO_THROW(parsers::xlsx::Workbook{paths.inventory});
  // Nothing but the three files.
  EXPECT_EQ(std::distance(fs::directory_iterator(absolute), fs::directory_iterator()), 3);
}

TEST(ExportScanResult, NoWorkbookIsWrittenWhenTheReportFails) {
  TempDir dir;
  const fs::path folder = dir.mkdir("out");
  dir.mkdir("out/Quorvane报告.html");  // the report cannot replace a folder
  EXPECT_THROW(export_scan_result(scan_of({}), folder), OSError);
  EXPECT_FALSE(fs::exists(folder / fs::path(u8"文档整改清单.xlsx")));
  EXPECT_FALSE(fs::exists(folder / fs::path(u8"完整文档台账.xlsx")));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// The three outputs are replaced as a set: when one cannot be put in place,
// none of the others is.
TEST(ExportScanResult, AWorkbookThatCannotBePutInPlaceLeavesTheReportUnwritten) {
  TempDir dir;
  const fs::path folder = dir.mkdir("out");
  dir.mkdir("out/文档整改清单.xlsx");
  try {
    export_scan_result(scan_of({}), folder);
    FAIL() << "no error";
  } catch (const OSError& error) {
    EXPECT_NE(std::string(error.what()).find("文档整改清单.xlsx"), std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(fs::exists(folder / fs::path(u8"Quorvane报告.html")));
  EXPECT_FALSE(fs::exists(folder / fs::path(u8"完整文档台账.xlsx")));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A disk that fills up part way through a second export into the folder of
// a first: the first scan's three outputs stay as they were, no temporary
// file is left, and the failure names the output, not a hidden file.
TEST(ExportScanResult, AFullDiskLeavesThePreviousSetWhole) {
  TempDir dir;
  const testing::SmallDisk disk(dir);
  if (!disk.available()) GTEST_SKIP() << disk.reason();
  const fs::path folder = disk.root() / "out";
  const ExportPaths first = export_scan_result(scan_of({with_issues("a.docx", "问题")}), folder);
  const std::string report = testing::read_all(first.report);
  const std::string rectification = testing::read_all(first.rectification);
  const std::string inventory = testing::read_all(first.inventory);

  // Thousands of records with long texts: the report fits in what is left,
  // the workbooks do not.
  std::vector<models::FileRecord> records;
  records.reserve(3000);
  for (int i = 0; i < 3000; ++i) {
    records.push_back(with_issues("文件" + std::to_string(i) + std::string(200, 'z'), "问题"));
  }
  disk.fill(64 * 1024);
  try {
    export_scan_result(scan_of(records), folder);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()).find(".tmp"), std::string::npos) << error.what();
  }
  EXPECT_EQ(testing::read_all(first.report), report);
  EXPECT_EQ(testing::read_all(first.rectification), rectification);
  EXPECT_EQ(testing::read_all(first.inventory), inventory);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

TEST(ExportScanResult, AFolderThatCannotBeCreatedIsAnErrorNamingIt) {
  TempDir dir;
  dir.write("blocker", "a file where a folder should be");
  try {
    export_scan_result(scan_of({}), dir.path() / "blocker" / "out");
    FAIL() << "no error";
  } catch (const OSError& error) {
    EXPECT_NE(std::string(error.what()).find("blocker"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace quorvane::exporters
