/*
 * Checks which font family is chosen for the window from a list of installed ones: a table pairs
 * each list with the expected name, and one loop compares them.
 */
#include "quorvane/gui/ui_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::gui {
namespace {

TEST(UiFontFamily, PrefersYaHeiThenTheFirstInstalledChineseFont) {
  // The second row lists WenQuanYi before Noto yet expects Noto, so preference decides, not list
  // order.
  struct Case {
    std::vector<std::string> installed;
    const char* family;
  } cases[] = {
      {{"DejaVu Sans", "Microsoft YaHei", "Noto Sans CJK SC"}, "Microsoft YaHei"},
      {{"DejaVu Sans", "WenQuanYi Zen Hei", "Noto Sans CJK SC"}, "Noto Sans CJK SC"},
      {{"noto sans cjk sc"}, "noto sans cjk sc"},  // the installed spelling is used
      {{"DejaVu Sans", "PingFang SC"}, "PingFang SC"},
      {{"DejaVu Sans"}, "Microsoft YaHei"},  // the toolkit falls back itself
      {{}, "Microsoft YaHei"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui_font_family(c.installed), c.family);
}

}  // namespace
}  // namespace quorvane::gui
