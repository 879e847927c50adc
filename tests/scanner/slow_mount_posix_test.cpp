// The slow-share mount the scanner is tested and measured on: it passes the
// folder through read-only, counts the requests that reach it, holds blocked
// files and folders forever, and still comes down promptly.

#include "tests/support/slow_mount.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/watchdog.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

// Bounds each test body as a whole; the only deliberate wait below is 300 ms.
constexpr std::chrono::seconds kLimit{60};

TEST(SlowMount, PassesTheFolderThroughReadOnlyAndCountsRequests) {
  TempDir source;
  source.write("a.txt", "hello");
  source.write("sub/b.txt", "world");
  SlowMount mount(source.path(), {});
  // Skipping stays outside the watchdog's lambda, because GTEST_SKIP returns only from the
  // function it stands in.
  if (!mount.available()) GTEST_SKIP() << mount.reason();
  run_with_watchdog(kLimit, [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(mount.root())) {
      names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "sub"}));
    EXPECT_EQ(read_all(mount.root() / "a.txt"), "hello");
    EXPECT_EQ(read_all(mount.root() / "sub" / "b.txt"), "world");
    EXPECT_LT(::open((mount.root() / "a.txt").c_str(), O_WRONLY), 0);
    EXPECT_LT(::open((mount.root() / "new.txt").c_str(), O_WRONLY | O_CREAT, 0644), 0);
    // Looked up in the source folder rather than through the mount, so it shows that the refused
    // create left nothing on disk.
    EXPECT_FALSE(fs::exists(source.path() / "new.txt"));

    const RequestCounts before = mount.counts();
    // Lower bounds, since the system may send requests of its own: the one listing accounts for
    // opendir and readdir, the two files read for two opens and two reads.
    EXPECT_GE(count_of(before, "opendir"), 1);
    EXPECT_GE(count_of(before, "readdir"), 1);
    EXPECT_GE(count_of(before, "lookup"), 2);
    EXPECT_GE(count_of(before, "open"), 2);
    EXPECT_GE(count_of(before, "read"), 2);
    // Without caching, reading a file again reaches the file system again.
    EXPECT_EQ(read_all(mount.root() / "a.txt"), "hello");
    const RequestCounts after = mount.counts();
    EXPECT_GT(count_of(after, "lookup"), count_of(before, "lookup"));
    EXPECT_GT(count_of(after, "open"), count_of(before, "open"));
    EXPECT_GT(count_of(after, "read"), count_of(before, "read"));
  });
}

TEST(SlowMount, BlockedNamesNeverAnswerUntilTheMountIsTakenDown) {
  TempDir source;
  source.write("stuck.txt", "never");
  source.write("held/inside.txt", "never");
  source.write("fine.txt", "fine");
  SlowMountOptions options;
  options.delay_us = 1000;
  options.blocked = {"stuck.txt", "held"};
  // Held by pointer so that the test can take the mount down halfway through.
  auto mount = std::make_unique<SlowMount>(source.path(), options);
  if (!mount->available()) GTEST_SKIP() << mount->reason();
  // A copy, because the two threads below use the path while the mount is being destroyed.
  const fs::path root = mount->root();
  run_with_watchdog(kLimit, [&] {
    // Needs a thread of its own: a deferred task would report deferred instead of timeout and run
    // only inside get().
    auto opened = std::async(std::launch::async, [&] {
      const int fd = ::open((root / "stuck.txt").c_str(), O_RDONLY);
      if (fd >= 0) ::close(fd);
      return fd;
    });
    auto listed = std::async(std::launch::async, [&] {
      std::error_code error;
      // With the error code, a failed listing comes back as false instead of an exception out of
      // get().
      fs::directory_iterator entries(root / "held", error);
      return !error;
    });
    EXPECT_EQ(opened.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // The 300 ms above have passed for both calls, so this one is only polled.
    EXPECT_EQ(listed.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    // Names and attributes of blocked entries still answer, and other
    // files read as usual meanwhile.
    EXPECT_EQ(fs::file_size(root / "stuck.txt"), 5U);
    EXPECT_TRUE(fs::is_directory(root / "held"));
    EXPECT_EQ(read_all(root / "fine.txt"), "fine");

    // Must come before get(), which would otherwise wait forever on calls that end only with the
    // mount; both then come back as failures.
    mount.reset();
    EXPECT_LT(opened.get(), 0);
    EXPECT_FALSE(listed.get());
  });
}

}  // namespace
}  // namespace quorvane::testing
