// The window's fixed texts, sizes and colours.

#ifndef QUORVANE_GUI_WINDOW_CONSTANTS_H_
#define QUORVANE_GUI_WINDOW_CONSTANTS_H_

#include <algorithm>

#include "quorvane/version.h"

namespace quorvane::gui {

inline constexpr const char* APP_TITLE = "Quorvane工具";

// The progress card at rest: its status line before and after a folder is
// chosen, and its hint.
inline constexpr const char* kNoFolderStatus = "请选择需要体检的文件夹";
inline constexpr const char* kFolderChosenStatus = "已选择资料文件夹，可以开始体检";
inline constexpr const char* kPrivacyHint = "所有资料仅在本机处理，不上传、不修改、不删除任何文件";

// Window size in pixels.
inline constexpr int WINDOW_WIDTH = 900;
inline constexpr int COMPACT_HEIGHT = 860;  // at start and when a scan starts
inline constexpr int RESULT_HEIGHT = 860;   // when the results are shown
inline constexpr int MIN_WINDOW_HEIGHT = 660;
// Room kept free below the window for the task bar and its title bar.
inline constexpr int kScreenMargin = 90;

// Colours.
inline constexpr const char* BLUE = "#1746A2";        // footer, percent and summary text
inline constexpr const char* LIGHT_BLUE = "#EAF2FF";  // selected path and summary
inline constexpr const char* TEXT = "#172033";        // main text
inline constexpr const char* MUTED = "#64748B";       // secondary text
inline constexpr const char* kPageBackground = "#F5F7FB";
inline constexpr const char* kCardBackground = "#FFFFFF";

// The height to give the window: `desired_height`, but no more than the
// screen leaves room for and never less than MIN_WINDOW_HEIGHT.
constexpr int fitted_window_height(int desired_height, int screen_height) {
  return std::max(MIN_WINDOW_HEIGHT, std::min(desired_height, screen_height - kScreenMargin));
}

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_WINDOW_CONSTANTS_H_
