/*
 * Overwrites files and checks what remains when the write succeeds, when the writer throws
 * halfway, when the folder is missing and when the disk is full. Wherever an older file exists,
 * two things are looked at afterwards: the text under the final name, and the number of entries in
 * its folder, which would give away a temporary file left beside it.
 */
#include "quorvane/platform/output_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "quorvane/errors.h"
#include "tests/support/temp_dir.h"

namespace quorvane::platform {
namespace {

using testing::read_all;
using testing::TempDir;

// Counts direct children without descending; a default-constructed directory_iterator is the end
// position, so an empty folder gives 0.
size_t entries(const fs::path& folder) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(OutputFile, ReplacesAnOlderFileOnlyWithACompleteOne) {
  TempDir dir;
  const fs::path file = dir.write("报告.html", "old good report");
  EXPECT_THROW(replace_atomically(file,
                                  [](const fs::path& temporary) {
                                    write_whole_file(temporary, "half a rep");
                                    throw std::runtime_error("writer failed");
                                  }),
               std::runtime_error);
  EXPECT_EQ(read_all(file), "old good report");
  EXPECT_EQ(entries(dir.path()), 1u);

  write_file_atomically(file, "new report");
  EXPECT_EQ(read_all(file), "new report");
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(OutputFile, AMissingFolderIsAnErrorNamingIt) {
  TempDir dir;
  try {
    write_file_atomically(dir.path() / "missing" / "a.html", "x");
    FAIL() << "no error";
  } catch (const FileNotFoundError& error) {
    EXPECT_NE(std::string(error.what()).find("missing"), std::string::npos) << error.what();
  }
}

TEST(OutputFile, AFullDiskLeavesTheOlderFile) {
#ifdef __linux__
  TempDir dir;
  const fs::path mount_point = dir.mkdir("small");
  if (std::system(
          ("mount -t tmpfs -o size=1m tmpfs '" + mount_point.string() + "' 2>/dev/null").c_str()) !=
      0) {
    GTEST_SKIP() << "跳过：无法挂载 1 MB 的 tmpfs（需要 root 权限）";
  }
  const fs::path file = mount_point / "报告.html";
  write_file_atomically(file, "old good report");
  try {
    // 2 MiB cannot fit on the 1 MiB mount, whatever the older report takes up.
    write_file_atomically(file, std::string(2 * 1024 * 1024, 'x'));
    // Not FAIL(), which would return from the test here and leave the tmpfs mounted.
    ADD_FAILURE() << "no error";
  } catch (const OSError& error) {
    EXPECT_NE(std::string(error.what()).find("No space left"), std::string::npos) << error.what();
  }
  EXPECT_EQ(read_all(file), "old good report");
  EXPECT_EQ(entries(mount_point), 1u);
  std::system(("umount -l '" + mount_point.string() + "'").c_str());
#else
  GTEST_SKIP() << "跳过：只在 Linux 上挂载 tmpfs";
#endif
}

}  // namespace
}  // namespace quorvane::platform
