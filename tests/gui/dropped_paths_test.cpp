#include "quorvane/gui/dropped_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quorvane::gui {
namespace {

using Paths = std::vector<std::string>;

TEST(DroppedPaths, SplitWithTclListRules) {
  struct Case {
    const char* data;
    Paths paths;
  } cases[] = {
      {"/a /b", {"/a", "/b"}},        {"{/with space/x} /b", {"/with space/x", "/b"}},
      {"{/a {b} c}", {"/a {b} c"}},   {"/a\\ b", {"/a b"}},
      {"/数据/资料", {"/数据/资料"}}, {"", {}},
      {"{/unbalanced", {}},  // not a list: nothing is taken from it
  };
  for (const Case& c : cases) EXPECT_EQ(dropped_paths(c.data), c.paths) << c.data;
}

TEST(DroppedPaths, RepairsPathsThatTkdndDecodedByteByByte) {
  testing::TempDir dir;
  const std::string folder = dir.mkdir("中文 资料").string();
  // What tkdnd 2.6 makes of file:///.../%E4%B8%AD%E6%96%87%20...: one code
  // point per byte.
  std::string garbled;
  for (unsigned char byte : folder) {
    if (byte < 0x80) {
      garbled.push_back(static_cast<char>(byte));
    } else {
      garbled.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      garbled.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  EXPECT_EQ(repair_dropped_path(garbled), folder);
  EXPECT_EQ(dropped_paths("{" + garbled + "}"), Paths{folder});
  // A path that exists as it is, or whose repair names nothing, stays.
  EXPECT_EQ(repair_dropped_path(folder), folder);
  EXPECT_EQ(repair_dropped_path("/nowhere/Ã¤"), "/nowhere/Ã¤");
}

}  // namespace
}  // namespace quorvane::gui
