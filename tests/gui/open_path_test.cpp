// Opening the results: the report's file URI and the argument the system's
// opener receives.

#include "quorvane/gui/open_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/gui/window_harness.h"
#include "tests/support/temp_dir.h"

namespace quorvane::gui {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(FileUri, PercentEncodesEverythingOutsideTheUnreservedSet) {
  struct Case {
    const char* path;
    const char* uri;
  } cases[] = {
      {"/tmp/report.html", "file:///tmp/report.html"},
      {"/tmp/A-Z_a.z~0", "file:///tmp/A-Z_a.z~0"},
      {"/tmp/a b/#?%&+;=@[]", "file:///tmp/a%20b/%23%3F%25%26%2B%3B%3D%40%5B%5D"},
      {"/数据/报告.html", "file:///%E6%95%B0%E6%8D%AE/%E6%8A%A5%E5%91%8A.html"},
      {"/C:/x", "file:///C%3A/x"},  // a colon is only kept after a Windows drive letter
      {"/", "file:///"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_uri(c.path), c.uri) << c.path;
}

#ifdef __linux__
TEST(OpenPath, HandsTheAbsolutePathOrTheReportUriToTheOpener) {
  TempDir dir;
  testing::RecordingOpener opener(dir.path());
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  const bool opened_relative = open_path("清单 1.xlsx");
  fs::current_path(previous);
  ASSERT_TRUE(opened_relative);
  ASSERT_EQ(opener.arguments(1).size(), 1u);  // one at a time, so the order is known
  ASSERT_TRUE(open_in_browser(dir.path() / "报告 #1.html"));
  const std::vector<std::string> expected = {(dir.path() / "清单 1.xlsx").string(),
                                             file_uri(dir.path() / "报告 #1.html")};
  EXPECT_EQ(opener.arguments(2), expected);
}
#endif

}  // namespace
}  // namespace quorvane::gui
