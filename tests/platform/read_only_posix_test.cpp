#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <filesystem>
#include <memory>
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

// Listing a folder reads it: the folder keeps its access time too. Where
// the file system does not record reads at all, there is nothing to show.
TEST(OpenReadOnly, ListingAFolderLeavesItsAccessTimeAsItWas) {
  TempDir dir;
  const fs::path folder = dir.mkdir("制度");
  dir.write("制度/考勤.txt", "x");
  const auto make_old = [&] {
    struct stat now;
    EXPECT_EQ(::stat(folder.c_str(), &now), 0);
    struct utimbuf times;
    times.actime = now.st_mtime - 86400;
    times.modtime = now.st_mtime;
    EXPECT_EQ(::utime(folder.c_str(), &times), 0);
    return times.actime;
  };
  const auto access_time = [&] {
    struct stat now;
    EXPECT_EQ(::stat(folder.c_str(), &now), 0);
    return now.st_atime;
  };
  // Whether an ordinary listing moves it here.
  const time_t old = make_old();
  {
    std::unique_ptr<DIR, int (*)(DIR*)> plain(::opendir(folder.c_str()), ::closedir);
    ASSERT_TRUE(plain);
    while (::readdir(plain.get()) != nullptr) {
    }
  }
  if (access_time() == old) GTEST_SKIP() << "跳过：此文件系统不记录读取时间";

  const time_t before = make_old();
  EXPECT_EQ(list_directory(folder).size(), 1u);
  EXPECT_EQ(access_time(), before);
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

// A descriptor passed from another process is taken over: its status and
// bytes are those of the file it was opened on, and it is closed with the
// object.
TEST(OpenReadOnly, AnAdoptedDescriptorIsReadLikeAnOpenedFile) {
  TempDir dir;
  const fs::path path = dir.write("报告.txt", "0123456789");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const FileStatus expected = file_status(path);
  fs::remove(path);
  {
    const std::unique_ptr<ReadOnlyFile> file = ReadOnlyFile::adopt(fd, path);
    EXPECT_TRUE(file->is_regular());
    EXPECT_EQ(file->native_handle(), fd);
    EXPECT_EQ(file->path(), path);
    EXPECT_EQ(file->status().size, 10);
    EXPECT_EQ(file->status().modified_seconds, expected.modified_seconds);
    EXPECT_EQ(file->status().modified_nanoseconds, expected.modified_nanoseconds);
    char buffer[8];
    ASSERT_EQ(file->read_at(6, buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
  }
  errno = 0;
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(OpenReadOnly, AdoptedPipesAndFoldersAreNoOrdinaryFiles) {
  TempDir dir;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[1]);
  EXPECT_FALSE(ReadOnlyFile::adopt(ends[0], "管道.pdf")->is_regular());
  const fs::path folder = dir.mkdir("文件夹.docx");
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder_fd, 0);
  const std::unique_ptr<ReadOnlyFile> adopted = ReadOnlyFile::adopt(folder_fd, folder);
  EXPECT_FALSE(adopted->is_regular());
  EXPECT_TRUE(adopted->status().is_directory);
}

TEST(OpenReadOnly, AdoptingWhatIsNoDescriptorFails) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  ::close(ends[1]);
  for (const int fd : {-1, ends[0]}) {
    EXPECT_THROW(ReadOnlyFile::adopt(fd, "报告.pdf"), OSError) << fd;
  }
}

}  // namespace
}  // namespace quorvane::platform
