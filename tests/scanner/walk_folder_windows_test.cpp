// Windows only: what the folder listing already says of each entry.
#include <gtest/gtest.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "quorvane/platform/platform.h"
#include "quorvane/scanner/walk_folder.h"
#include "tests/support/temp_dir.h"

namespace quorvane::scanner {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Hidden and system entries are left out by the attributes the listing
// gave; kept files carry the status the listing gave, which is what reading
// the status separately says.
TEST(WalkFolder, ListingAttributesDecideAndListedStatusMatches) {
  TempDir dir;
  const fs::path kept = dir.write("保留.txt", "12345");
  const fs::path hidden = dir.write("隐藏.txt", "x");
  const fs::path system = dir.mkdir("系统");
  dir.write("系统/内.txt", "x");
  ASSERT_TRUE(::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(::SetFileAttributesW(system.c_str(), FILE_ATTRIBUTE_SYSTEM));

  const WalkResult walk = walk_folder(dir.path());
  EXPECT_EQ(walk.skipped, 2);
  ASSERT_EQ(walk.files, std::vector<fs::path::string_type>{kept.native()});
  ASSERT_EQ(walk.listed.size(), 1u);
  ASSERT_TRUE(walk.listed[0].has_value());
  const platform::FileStatus read = platform::file_status(kept);
  EXPECT_EQ(walk.listed[0]->size, 5);
  EXPECT_EQ(walk.listed[0]->size, read.size);
  EXPECT_EQ(walk.listed[0]->modified_seconds, read.modified_seconds);
  EXPECT_EQ(walk.listed[0]->modified_nanoseconds, read.modified_nanoseconds);
  EXPECT_EQ(walk.listed[0]->attributes, read.attributes);
  EXPECT_FALSE(walk.listed[0]->is_directory);

  ::SetFileAttributesW(system.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace quorvane::scanner
