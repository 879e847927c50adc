// The status fields a file's cached reading is keyed on: every way of
// reading a file's status gives the same ones, and a write that puts the
// modification time back still shows in the change time.

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "quorvane/platform/directory_handle.h"
#include "quorvane/platform/platform.h"
#include "quorvane/platform/read_only_file.h"
#include "tests/support/temp_dir.h"

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The fields other than the attribute bits, which only Windows has.
void expect_same_key(const FileStatus& a, const FileStatus& b) {
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.modified_seconds, b.modified_seconds);
  EXPECT_EQ(a.modified_nanoseconds, b.modified_nanoseconds);
  EXPECT_EQ(a.changed_seconds, b.changed_seconds);
  EXPECT_EQ(a.changed_nanoseconds, b.changed_nanoseconds);
  EXPECT_EQ(a.device, b.device);
  EXPECT_EQ(a.file_id, b.file_id);
}

TEST(FileIdentity, ByPathInAFolderAndThroughTheOpenFileAlike) {
  TempDir dir;
  const fs::path file = dir.write("资料/a.txt", "hello");
  const FileStatus by_path = file_status(file);
  const DirectoryHandle folder(file.parent_path());
  expect_same_key(by_path, file_status_in(folder, file));
  expect_same_key(by_path, ReadOnlyFile(file).status());
  expect_same_key(by_path, ReadOnlyFile(folder, file).status());
  EXPECT_NE(by_path.file_id, 0u);
  // Another file on the same volume: same device, another identity.
  const FileStatus other = file_status(dir.write("资料/b.txt", "hello"));
  EXPECT_EQ(other.device, by_path.device);
  EXPECT_NE(other.file_id, by_path.file_id);
}

// Puts the modification time of `file` back to the one `status` gives, to
// the file system's full precision. (MinGW's library sets file times only
// to the second.)
void put_back_modified_time(const fs::path& file, const FileStatus& status,
                            fs::file_time_type modified) {
#ifdef _WIN32
  (void)modified;
  constexpr int64_t kEpochDifference = 11644473600;  // 1601-01-01 to 1970-01-01, in seconds
  const int64_t ticks =
      (status.modified_seconds + kEpochDifference) * 10000000 + status.modified_nanoseconds / 100;
  FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
  HANDLE handle = ::CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(::SetFileTime(handle, nullptr, nullptr, &time));
  ::CloseHandle(handle);
#else
  (void)status;
  fs::last_write_time(file, modified);
#endif
}

TEST(FileIdentity, ARewriteWithTheTimePutBackMovesTheChangeTime) {
  TempDir dir;
  const fs::path file = dir.write("a.txt", "first");
  const FileStatus before = file_status(file);
  const fs::file_time_type modified = fs::last_write_time(file);
  // Past the coarsest clock a file system stamps times with.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "other";
  put_back_modified_time(file, before, modified);
  const FileStatus after = file_status(file);
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.modified_seconds, before.modified_seconds);
  EXPECT_EQ(after.modified_nanoseconds, before.modified_nanoseconds);
  EXPECT_TRUE(after.changed_seconds != before.changed_seconds ||
              after.changed_nanoseconds != before.changed_nanoseconds);
}

}  // namespace
}  // namespace quorvane::platform
