#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <filesystem>

#include "quorvane/errors.h"
#include "quorvane/platform/platform.h"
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

  std::FILE* in = open_read_only(file);
  char buffer[64];
  EXPECT_GT(std::fread(buffer, 1, sizeof buffer, in), 0u);
  std::fclose(in);

  struct stat after;
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_atime, times.actime);
}

TEST(OpenReadOnly, FoldersAndPipesAreRefused) {
  TempDir dir;
  const fs::path pipe = dir.path() / "pipe.pdf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_THROW(open_read_only(pipe), SpecialFileError);
  EXPECT_THROW(open_read_only(dir.mkdir("folder.docx")), OSError);
}

}  // namespace
}  // namespace quorvane::platform
