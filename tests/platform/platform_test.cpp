/*
 * Exercises thread starting, folder listing and path conversion against the real system. The
 * thread tests pass in a ThreadStarter that refuses after a set number of threads, so running out
 * of threads can be tried on any machine, down to none at all. The file tests build a small tree
 * in a TempDir and compare what the platform functions say about it; those that need symbolic
 * links skip themselves where links cannot be created.
 */
#include "quorvane/platform/platform.h"
#include "quorvane/platform/read_only_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/platform/background.h"
#include "quorvane/platform/parallel_for.h"
#include "quorvane/platform/thread_starter.h"
#include "tests/support/system_features.h"
#include "tests/support/temp_dir.h"

namespace quorvane::platform {
namespace {

// One atomic counter per index shows both a skipped index and one handed out twice, and stays
// correct when several threads count at once. With n = 0 there is no counter, so a call with any
// index would be out of bounds.
TEST(ParallelFor, CallsEveryIndexOnce) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{1000}}) {
    std::vector<std::atomic<int>> calls(n);
    parallel_for(n, [&](size_t i) { ++calls[i]; });
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(calls[i], 1) << i;
  }
}

TEST(ParallelFor, RethrowsTheFailure) {
  EXPECT_THROW(parallel_for(10000,
                            [&](size_t i) {
                              // A single index out of 10000 fails, and its exception has to come
                              // out of parallel_for with its type kept, on whichever thread it was
                              // thrown.
                              if (i == 5) throw ValueError("bad item");
                            }),
               ValueError);
}

// A starter that starts `allowed` threads and then fails as std::thread does
// when the system has no more; `asked` counts the attempts.
ThreadStarter failing_after(size_t allowed, std::atomic<size_t>& asked) {
  return [allowed, &asked](std::function<void()> work) {
    // The count goes up even when the attempt is refused. With allowed = 2, attempts 1 and 2 see 0
    // and 1 and start a thread, while attempt 3 sees 2 and throws, leaving asked at 3.
    if (asked++ >= allowed) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(work));
  };
}

TEST(StartThreads, KeepsTheThreadsStartedBeforeARefusal) {
  for (size_t allowed : {size_t{0}, size_t{2}, size_t{4}}) {
    std::atomic<size_t> asked{0};
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    const size_t started = start_threads(
        threads, 4, [&ran] { ++ran; }, failing_after(allowed, asked));
    EXPECT_EQ(started, allowed);
    ASSERT_EQ(threads.size(), allowed);
    // Joining comes before reading ran: until then a started thread may not have counted yet, and
    // destroying a joinable std::thread ends the program.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(ran, static_cast<int>(allowed));
    // Four threads are wanted: allowed = 0 gives 1 attempt, 2 gives 3, and 4 gives 4, as nothing
    // was refused.
    EXPECT_EQ(asked, std::min<size_t>(allowed + 1, 4));  // no attempt after a refusal
  }
}

// With allowed = 0 no helper exists, so the calling thread has to do all 1000 indexes itself; with
// 1 it must still not lose the share of the helpers that were refused.
TEST(ParallelFor, DoesEveryIndexWhenThreadsCannotStart) {
  for (size_t allowed : {size_t{0}, size_t{1}}) {
    std::atomic<size_t> asked{0};
    std::vector<std::atomic<int>> calls(1000);
    parallel_for(
        calls.size(), [&](size_t i) { ++calls[i]; }, failing_after(allowed, asked));
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], 1) << allowed << " " << i;
  }
  // A failure of the work itself still comes back with fewer threads.
  std::atomic<size_t> asked{0};
  EXPECT_THROW(parallel_for(
                   1000,
                   [](size_t i) {
                     if (i == 5) throw ValueError("bad item");
                   },
                   failing_after(0, asked)),
               ValueError);
}

TEST(Background, RunsTheWorkAndRethrowsItsFailureFromWait) {
  for (size_t allowed : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(allowed);
    std::atomic<size_t> asked{0};
    std::thread::id ran_on;
    Background done([&ran_on] { ran_on = std::this_thread::get_id(); },
                    failing_after(allowed, asked));
    // ran_on is a plain variable written by the work, so it may be read only after wait() has
    // returned.
    done.wait();
    // Without a thread to spare, the work ran on the caller's thread.
    EXPECT_EQ(ran_on == std::this_thread::get_id(), allowed == 0);

    // A fresh counter, because the first Background has used up the other one: with allowed = 1 it
    // already stands at 1 and the starter would refuse.
    std::atomic<size_t> asked_again{0};
    Background failed([] { throw ValueError("bad work"); }, failing_after(allowed, asked_again));
    EXPECT_THROW(failed.wait(), ValueError);
  }
}

TEST(ListDirectory, ReportsLinksAndFolders) {
  testing::TempDir dir;
  dir.write("file.txt", "x");
  dir.mkdir("folder");
  std::error_code ec;
  // The error_code form turns a refusal, as on Windows without the needed privilege, into a skip.
  // Once this link works, the ones below use the throwing form.
  std::filesystem::create_directory_symlink(dir.path() / "folder", dir.path() / "dirlink", ec);
  if (ec) GTEST_SKIP() << testing::kNoSymlinks;
  std::filesystem::create_symlink(dir.path() / "file.txt", dir.path() / "filelink");
  std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "broken");
  // Keyed by name, since the order in which a folder lists its entries is not fixed.
  std::map<std::string, std::pair<bool, bool>> seen;  // name -> (link, folder)
  for (const DirectoryEntry& e : list_directory(dir.path())) {
    seen[e.path.filename().string()] = {e.is_link, e.is_directory};
  }
  EXPECT_EQ(seen, (std::map<std::string, std::pair<bool, bool>>{{"file.txt", {false, false}},
                                                                {"folder", {false, true}},
                                                                {"dirlink", {true, true}},
                                                                {"filelink", {true, false}},
                                                                {"broken", {true, false}}}));
  EXPECT_THROW(list_directory(dir.path() / "missing"), FileNotFoundError);
  EXPECT_THROW(list_directory(dir.path() / "file.txt"), NotADirectoryError);
}

#if defined(_WIN32)
TEST(ListDirectory, DriveRootCanBeListed) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  const std::wstring drive = cwd.root_name().native();
  // A drive letter's root name is two characters, such as "C:"; a network share has a longer one
  // and no drive root to list.
  if (drive.size() != 2 || drive[1] != L':') GTEST_SKIP() << "not on a drive letter";
  EXPECT_NO_THROW(list_directory(cwd.root_path()));
}

TEST(LongPaths, ForwardSlashesAndDotStepsReachTheFile) {
  testing::TempDir dir;
  dir.write("子目录/报告 📄.txt", "正文");
  // The \\?\ form is passed to the system untouched, so these must be
  // normalised before it is built.
  for (const char* relative : {"子目录/报告 📄.txt", "./子目录/../子目录/报告 📄.txt"}) {
    const std::filesystem::path path = dir.path() / utf8_to_path(relative);
    EXPECT_TRUE(ReadOnlyFile(path).is_regular()) << relative;
    // The parent of the second path still holds the "." and ".." steps, so listing it tests their
    // removal as well; the folder contains just the one file.
    EXPECT_EQ(list_directory(path.parent_path()).size(), 1u) << relative;
  }
}

// On Windows a link made for a folder carries the directory attribute even when its target is
// missing, so that attribute alone would report "broken" as a folder.
TEST(ListDirectory, FolderLinkCountsAsFolderOnlyWhenItsTargetExists) {
  testing::TempDir dir;
  dir.mkdir("folder");
  std::error_code ec;
  std::filesystem::create_directory_symlink(dir.path() / "folder", dir.path() / "dirlink", ec);
  if (ec) GTEST_SKIP() << testing::kNoSymlinks;
  std::filesystem::create_directory_symlink(dir.path() / "missing", dir.path() / "broken", ec);
  ASSERT_FALSE(ec);
  std::map<std::string, std::pair<bool, bool>> seen;  // name -> (link, folder)
  for (const DirectoryEntry& e : list_directory(dir.path())) {
    seen[e.path.filename().string()] = {e.is_link, e.is_directory};
  }
  EXPECT_EQ(seen,
            (std::map<std::string, std::pair<bool, bool>>{
                {"folder", {false, true}}, {"dirlink", {true, true}}, {"broken", {true, false}}}));
}
#endif

TEST(PathText, InvalidBytesBecomeReplacementCharacters) {
#ifdef _WIN32
  // Windows names are UTF-16: an unpaired surrogate is what cannot be text.
  EXPECT_EQ(path_to_utf8(std::filesystem::path(L"/a/b\xD800 c/\u62A5\u544A.txt")),
            "/a/b\uFFFD c/报告.txt");
#else
  // The byte 0xFF never occurs in valid UTF-8; it alone is replaced, and the Chinese text after it
  // must come through unharmed.
  EXPECT_EQ(path_to_utf8(std::filesystem::path("/a/b\xff c/报告.txt")), "/a/b\uFFFD c/报告.txt");
#endif
  EXPECT_EQ(utf8_to_path("/资料/x"), std::filesystem::path(u8"/资料/x"));
}

TEST(ResolvePath, TildeAbsoluteAndLinks) {
  testing::TempDir dir;
  dir.mkdir("real");
  std::error_code ec;
  std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "alias", ec);
  if (ec) GTEST_SKIP() << testing::kNoSymlinks;
  // The expected path is made canonical too, because the temporary folder may itself lie behind a
  // link.
  const auto real = std::filesystem::canonical(dir.path() / "real");
  EXPECT_EQ(resolve_path(dir.path() / "alias"), real);
  // The empty last part adds a trailing separator, which must be gone from the result:
  // std::filesystem compares "real/" and "real" as different paths.
  EXPECT_EQ(resolve_path(dir.path() / "alias" / "." / ".." / "alias" / ""), real);
  // The last part does not exist, yet the link before it is still followed.
  EXPECT_EQ(resolve_path(dir.path() / "alias" / "not-yet"), real / "not-yet");
  const char* home = std::getenv("HOME");
  if (home != nullptr) {
    EXPECT_EQ(resolve_path("~/"), std::filesystem::weakly_canonical(home));
  }
}

}  // namespace
}  // namespace quorvane::platform
