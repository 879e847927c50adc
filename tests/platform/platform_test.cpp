#include "quorvane/platform/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "quorvane/errors.h"
#include "quorvane/platform/parallel_for.h"
#include "tests/support/temp_dir.h"

namespace quorvane::platform {
namespace {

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
                              if (i == 5) throw ValueError("bad item");
                            }),
               ValueError);
}

TEST(ListDirectory, ReportsLinksAndFolders) {
  testing::TempDir dir;
  dir.write("file.txt", "x");
  dir.mkdir("folder");
  std::filesystem::create_directory_symlink(dir.path() / "folder", dir.path() / "dirlink");
  std::filesystem::create_symlink(dir.path() / "file.txt", dir.path() / "filelink");
  std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "broken");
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
  if (drive.size() != 2 || drive[1] != L':') GTEST_SKIP() << "not on a drive letter";
  EXPECT_NO_THROW(list_directory(cwd.root_path()));
}

TEST(ListDirectory, FolderLinkCountsAsFolderOnlyWhenItsTargetExists) {
  testing::TempDir dir;
  dir.mkdir("folder");
  std::error_code ec;
  std::filesystem::create_directory_symlink(dir.path() / "folder", dir.path() / "dirlink", ec);
  if (ec) GTEST_SKIP() << "creating symbolic links needs a privilege here";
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
  EXPECT_EQ(path_to_utf8(std::filesystem::path("/a/b\xff c/报告.txt")), "/a/b\uFFFD c/报告.txt");
  EXPECT_EQ(utf8_to_path("/资料/x"), std::filesystem::path("/资料/x"));
}

TEST(ResolvePath, TildeAbsoluteAndLinks) {
  testing::TempDir dir;
  dir.mkdir("real");
  std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "alias");
  const auto real = std::filesystem::canonical(dir.path() / "real");
  EXPECT_EQ(resolve_path(dir.path() / "alias"), real);
  EXPECT_EQ(resolve_path(dir.path() / "alias" / "." / ".." / "alias" / ""), real);
  EXPECT_EQ(resolve_path(dir.path() / "alias" / "not-yet"), real / "not-yet");
  const char* home = std::getenv("HOME");
  if (home != nullptr) {
    EXPECT_EQ(resolve_path("~/"), std::filesystem::weakly_canonical(home));
  }
}

}  // namespace
}  // namespace quorvane::platform
