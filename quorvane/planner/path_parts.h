// The folder and file names of paths, as UTF-8 text.

#ifndef QUORVANE_PLANNER_PATH_PARTS_H_
#define QUORVANE_PLANNER_PATH_PARTS_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::planner {

// The names along `path` below its root, as text (see
// platform::path_to_utf8): no root name, no root directory, and
// no empty or "." components. On Windows the share of a UNC path belongs to
// its root and is left out too.
std::vector<std::string> path_names(const std::filesystem::path& path);

// `relative_path` divided at the platform's separators ("/" on POSIX, "\" and
// "/" on Windows). Always at least one component; the last one is the file
// name.
std::vector<std::string> split_relative_path(std::string_view relative_path);

// The folders of `relative_path`: all before its last separator, or "" for
// a file directly in the root.
std::string_view relative_folder(std::string_view relative_path);

// The last component of `relative_path`: all after its last separator.
std::string_view last_component(std::string_view relative_path);

}  // namespace quorvane::planner

#endif  // QUORVANE_PLANNER_PATH_PARTS_H_
