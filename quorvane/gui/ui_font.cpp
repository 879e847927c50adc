#include "quorvane/gui/ui_font.h"

#include <algorithm>
#include <string_view>

namespace quorvane::gui {

namespace {

// Fonts that hold Simplified Chinese, in order of preference: the Windows
// font the window is designed with, then the common ones of Linux
// distributions and macOS.
constexpr const char* kCjkFonts[] = {
    kPreferredFont,       "Microsoft YaHei UI", "Noto Sans CJK SC",    "Source Han Sans SC",
    "Source Han Sans CN", "WenQuanYi Zen Hei",  "WenQuanYi Micro Hei", "PingFang SC",
    "Hiragino Sans GB",   "Noto Sans SC",       "Droid Sans Fallback", "SimHei",
};

bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::string ui_font_family(const std::vector<std::string>& installed) {
  for (const char* candidate : kCjkFonts) {
    for (const std::string& family : installed) {
      if (same_name(family, candidate)) return family;
    }
  }
  return kPreferredFont;
}

}  // namespace quorvane::gui
