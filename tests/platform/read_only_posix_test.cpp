#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "quorvane/errors.h"
#include "quorvane/platform/platform.h"
#include "quorvane/platform/read_only_file.h"
#include "tests/support/temp_dir.h"

namespace quorvane::platform {
namespace {

using testing::TempDir;

TEST(OpenReadOnly, ReadingLeavesTheAccessTimeAsItWas) {
  TempDir dir;
  const fs::path file = dir.write("合同.txt", "合同正文");
  // An access time older than the modification time: a system that records
  // reads (relatime included) would move it forward on this read.
  struct stat before;
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  struct utimbuf times;
  times.actime = before.st_mtime - 86400;
  times.modtime = before.st_mtime;
  ASSERT_EQ(::utime(file.c_str(), &times), 0);

  {
    const ReadOnlyFile in(file);
    char buffer[64];
    EXPECT_GT(in.read_at(0, buffer, sizeof buffer), 0u);
  }

  struct stat after;
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_atime, times.actime);
}

TEST(OpenReadOnly, PipesAndFoldersOpenAtOnceAndAreNoOrdinaryFiles) {
  TempDir dir;
  const fs::path pipe = dir.path() / "pipe.pdf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A named pipe without a writer must not make the open wait.
  EXPECT_FALSE(ReadOnlyFile(pipe).is_regular());
  EXPECT_FALSE(ReadOnlyFile(dir.mkdir("folder.docx")).is_regular());
  EXPECT_TRUE(ReadOnlyFile(dir.write("a.txt", "x")).is_regular());
}

TEST(OpenReadOnly, StatusAndBytesComeThroughTheOneHandle) {
  TempDir dir;
  const fs::path path = dir.write("报告.txt", "0123456789");
  const ReadOnlyFile file(path);
  const FileStatus expected = file_status(path);
  EXPECT_EQ(file.status().size, 10);
  EXPECT_EQ(file.status().modified_seconds, expected.modified_seconds);
  EXPECT_EQ(file.status().modified_nanoseconds, expected.modified_nanoseconds);
  // Removing the name does not take the bytes from the open file.
  fs::remove(path);
  char buffer[8];
  ASSERT_EQ(file.read_at(6, buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(file.read_at(10, buffer, sizeof buffer), 0u);
  EXPECT_THROW(ReadOnlyFile(dir.path() / "missing.txt"), FileNotFoundError);
}

}  // namespace
}  // namespace quorvane::platform
