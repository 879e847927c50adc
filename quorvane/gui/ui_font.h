// The font family of every text in the window.

#ifndef QUORVANE_GUI_UI_FONT_H_
#define QUORVANE_GUI_UI_FONT_H_

#include <string>
#include <vector>

namespace quorvane::gui {

// The family the window asks for first.
inline constexpr const char* kPreferredFont = "Microsoft YaHei";

// "Microsoft YaHei" when it is among `installed` (the toolkit's list of font
// families), else the first installed of a fixed list of fonts with Chinese
// characters, else "Microsoft YaHei" all the same (the toolkit then falls
// back to a font of its own). Compares names without regard to case.
std::string ui_font_family(const std::vector<std::string>& installed);

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_UI_FONT_H_
