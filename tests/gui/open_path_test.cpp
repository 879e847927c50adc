// Opening the results: the report's file URI and the argument the system's
// opener receives.

#include "quorvane/gui/open_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace quorvane::gui {
namespace {

namespace fs = std::filesystem;
using testing::read_all;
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

// A stand-in for xdg-open first on PATH that appends its one argument to a
// record file, then ends.
class RecordingOpener {
 public:
  explicit RecordingOpener(const TempDir& dir)
      : record_(dir.path() / "opened.txt"), previous_(std::getenv("PATH")) {
    const fs::path script =
        dir.write("bin/xdg-open", "#!/bin/sh\n[ $# -eq 1 ] && printf '%s\\n' \"$1\" >> \"" +
                                      record_.string() + "\"\n");
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", (script.parent_path().string() + ":" + previous_).c_str(), 1);
  }
  ~RecordingOpener() { ::setenv("PATH", previous_.c_str(), 1); }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  // The recorded lines once there are `count` of them (waiting up to ten
  // seconds), or what there is by then.
  std::string lines(int count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text;
    for (;;) {
      text = fs::exists(record_) ? read_all(record_) : "";
      if (std::count(text.begin(), text.end(), '\n') >= count ||
          std::chrono::steady_clock::now() > deadline) {
        return text;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  fs::path record_;
  std::string previous_;
};

#ifdef __linux__
TEST(OpenPath, HandsTheAbsolutePathOrTheReportUriToTheOpener) {
  TempDir dir;
  RecordingOpener opener(dir);
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  const bool opened_relative = open_path("清单 1.xlsx");
  fs::current_path(previous);
  ASSERT_TRUE(opened_relative);
  ASSERT_EQ(opener.lines(1), (dir.path() / "清单 1.xlsx").string() + "\n");

  ASSERT_TRUE(open_in_browser(dir.path() / "报告 #1.html"));
  EXPECT_EQ(opener.lines(2), (dir.path() / "清单 1.xlsx").string() + "\n" +
                                 file_uri(dir.path() / "报告 #1.html") + "\n");
}
#endif

}  // namespace
}  // namespace quorvane::gui
