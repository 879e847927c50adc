// Starting the system's opener: one argument, no shell, no waiting, and no
// zombie process left behind once the opener has ended.

#include <gtest/gtest.h>

#ifndef _WIN32

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "quorvane/platform/platform.h"
#include "tests/support/temp_dir.h"

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_all;
using testing::TempDir;

#if defined(__APPLE__)
constexpr const char* kOpener = "open";
#else
constexpr const char* kOpener = "xdg-open";
#endif

std::string path_variable() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? path : "";
}

// Puts a stand-in opener first on PATH for the life of the object. It writes
// its process id and its arguments, one per line, to `record`, then ends.
class RecordingOpener {
 public:
  RecordingOpener(const TempDir& dir, const fs::path& record) : previous_(path_variable()) {
    const fs::path bin = dir.mkdir("bin");
    const fs::path script =
        dir.write("bin/" + std::string(kOpener),
                  "#!/bin/sh\n"
                  "{ echo \"$$\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" +
                      record.string() +
                      ".part\"\n"
                      "mv \"" +
                      record.string() + ".part\" \"" + record.string() + "\"\n");
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", (bin.string() + ":" + previous_).c_str(), 1);
  }
  ~RecordingOpener() { ::setenv("PATH", previous_.c_str(), 1); }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

 private:
  std::string previous_;
};

// Waits up to ten seconds for `done`; true when it became true.
template <typename Predicate>
bool wait_for(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(OpenWithDefaultApplication, PassesThePathAsOneArgumentAndReapsTheOpener) {
  TempDir dir;
  const fs::path record = dir.path() / "record.txt";
  RecordingOpener opener(dir, record);
  const fs::path target = dir.path() / "a b$(touch pwned);'\"x\n.html";

  ASSERT_TRUE(open_with_default_application(target));

  ASSERT_TRUE(wait_for([&] { return fs::exists(record); })) << "the opener did not run";
  const std::string lines = read_all(record);
  const size_t first_line_end = lines.find('\n');
  const std::string pid = lines.substr(0, first_line_end);
  EXPECT_EQ(lines.substr(first_line_end + 1), target.string() + "\n");
  EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
  // An ended but unreaped child keeps its /proc entry as a zombie.
  EXPECT_TRUE(wait_for([&] { return !fs::exists("/proc/" + pid); }) || !fs::exists("/proc/self"))
      << "opener " << pid << " was not reaped";
}

TEST(OpenWithDefaultApplication, MissingOpenerIsReportedAsFalse) {
  const std::string previous = path_variable();
  TempDir dir;
  ::setenv("PATH", dir.path().c_str(), 1);
  const bool started = open_with_default_application(dir.path() / "x.html");
  ::setenv("PATH", previous.c_str(), 1);
  EXPECT_FALSE(started);
}

}  // namespace
}  // namespace quorvane::platform

#endif  // _WIN32
