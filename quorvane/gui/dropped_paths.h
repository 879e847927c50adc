// The paths of a drop: tkdnd hands them over as one Tcl list.

#ifndef QUORVANE_GUI_DROPPED_PATHS_H_
#define QUORVANE_GUI_DROPPED_PATHS_H_

#include <string>
#include <string_view>
#include <vector>

namespace quorvane::gui {

// Splits `data` with Tcl's own list parsing, so a path with spaces arrives
// whole (tkdnd encloses it in braces) and braces inside a path work. Data
// that is not a well-formed list gives no paths. Each path goes through
// repair_dropped_path.
std::vector<std::string> dropped_paths(std::string_view data);

// tkdnd 2.6 decodes the percent escapes of a dropped file URI byte by byte
// into code points U+0000-U+00FF, so a dropped "中文" folder arrives as
// "ä¸­æ\u0096\u0087". When `path` names nothing and its code points are all
// below U+0100 and, taken as bytes, form valid UTF-8 text that names an
// existing file or folder, that text is returned; otherwise `path` as it is.
std::string repair_dropped_path(const std::string& path);

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_DROPPED_PATHS_H_
