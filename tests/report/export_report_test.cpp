/*
 * Checks writing the report page to disk: each test builds a scan result, passes it to
 * export_report with a target folder, and examines the returned path, the file's content or the
 * exception. Files go into a TempDir created by the test itself. Two tests also change
 * process-wide state, the current directory and HOME, and put it back before they assert, so they
 * must not share a process with tests running in parallel.
 */
#include "quorvane/report/export_report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "quorvane/errors.h"
#include "quorvane/report/report_page.h"
#include "tests/report/report_records.h"
#include "tests/support/temp_dir.h"

namespace quorvane::report {
namespace {

namespace fs = std::filesystem;
using testing::read_all;
using testing::scan_of;
using testing::TempDir;
using testing::with_issues;

// Passed uncalled as the clock argument, so the date in the page, and with it the byte comparison
// below, does not depend on the day of the run.
std::chrono::system_clock::time_point fixed_moment() {
  using namespace std::chrono;
  return sys_days{year{2026} / March / 7} + hours{12};
}

TEST(ExportReport, CreatesMissingFoldersAndWritesThePage) {
  TempDir dir;
  const scanner::ScanResult result = scan_of({with_issues("a.docx", "内容较短")});
  // Neither level exists yet, so the export has to create parents as well as the last folder.
  const fs::path folder = dir.path() / "输出" / "第二层";

  const fs::path written = export_report(result, folder, "远山科技", fixed_moment);

  EXPECT_EQ(written, fs::weakly_canonical(folder) / fs::path(u8"Quorvane报告.html"));
  const std::string bytes = read_all(written);
  EXPECT_EQ(bytes.rfind("<!doctype html>", 0), 0u);  // no byte-order mark
#ifdef _WIN32
  // With CRLF line ends the file cannot equal the rendered string byte for byte, so only their
  // presence is checked.
  EXPECT_NE(bytes.find("\r\n"), std::string::npos);
#else
  EXPECT_EQ(bytes, render_report(result, "远山科技", fixed_moment));
#endif
}

TEST(ExportReport, ReplacesAnExistingReport) {
  TempDir dir;
  dir.write("out/Quorvane报告.html", std::string(100000, 'x'));
  const fs::path written =
      export_report(scan_of({}), dir.path() / "out", std::nullopt, fixed_moment);
  const std::string bytes = read_all(written);
  // The old file was one long run of x, so 100 in a row would mean that old bytes survived the
  // overwrite.
  EXPECT_EQ(bytes.find('x' + std::string(99, 'x')), std::string::npos);
  EXPECT_NE(bytes.find("<title>合同Quorvane报告</title>"), std::string::npos);
}

TEST(ExportReport, RelativeFolderIsMadeAbsolute) {
  TempDir dir;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  const fs::path written = export_report(scan_of({}), "rel", std::nullopt, fixed_moment);
  fs::current_path(previous);
  EXPECT_TRUE(written.is_absolute());
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "rel" / fs::path(u8"Quorvane报告.html")));
}

#ifndef _WIN32
TEST(ExportReport, LeadingTildeIsTheHomeFolder) {
  TempDir dir;
  const char* old_home = std::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string saved = old_home ? old_home : "";
  ::setenv("HOME", dir.path().c_str(), 1);
  const fs::path written = export_report(scan_of({}), "~/报告", std::nullopt, fixed_moment);
  if (old_home) {
    ::setenv("HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  EXPECT_EQ(written, fs::weakly_canonical(dir.path()) / "报告" / "Quorvane报告.html");
  EXPECT_TRUE(fs::is_regular_file(written));
}
#endif

TEST(ExportReport, FailuresAreOsErrors) {
  TempDir dir;
  const fs::path file = dir.write("a-file", "x");
  // A folder path that runs through a regular file cannot be created.
  EXPECT_THROW(export_report(scan_of({}), file / "sub", std::nullopt, fixed_moment), OSError);
  // A folder already holding a folder of the report's name cannot take the file.
  dir.mkdir("taken/Quorvane报告.html");
  EXPECT_THROW(export_report(scan_of({}), dir.path() / "taken", std::nullopt, fixed_moment),
               OSError);
}

}  // namespace
}  // namespace quorvane::report
