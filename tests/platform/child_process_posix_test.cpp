#include "quorvane/platform/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;

// A child holds its two pipes, its error output and the socket that files
// are passed through, and nothing else this process has open, whether or
// not that is marked close-on-exec.
TEST(ChildProcess, InheritsOnlyItsPipesAndTheFileSocket) {
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "跳过：系统没有 /proc";
  const int stray = ::open("/dev/null", O_RDONLY);  // without close-on-exec
  ASSERT_GE(stray, 0);
  ChildProcess child("/bin/cat", {}, {});
  ::close(stray);
  // An echo shows the program has started, past whatever its loader opened
  // and closed again.
  ASSERT_TRUE(child.write_all("x"));
  char echo = 0;
  ASSERT_EQ(child.read_exact(&echo, 1, ChildProcess::Clock::now() + std::chrono::seconds(30)),
            ChildProcess::ReadStatus::kOk);
  const fs::path fds = fs::path("/proc") / std::to_string(child.id()) / "fd";
  std::set<int> open;
  for (const auto& entry : fs::directory_iterator(fds)) {
    open.insert(std::stoi(entry.path().filename().string()));
  }
  EXPECT_EQ(open, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(fs::read_symlink(fds / "3").string().rfind("socket:", 0), 0u);
}

}  // namespace
}  // namespace quorvane::platform
