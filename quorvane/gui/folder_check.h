// The test whether a chosen path is a folder the window may accept.

#ifndef QUORVANE_GUI_FOLDER_CHECK_H_
#define QUORVANE_GUI_FOLDER_CHECK_H_

#include <filesystem>
#include <functional>
#include <optional>

namespace quorvane::gui {

// Answers whether `path` names an existing folder, with the folder's
// absolute path (tilde expanded, links resolved) when it does. May block for
// as long as the file system does; must not throw.
using FolderCheck =
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path& path)>;

// The real check: `path` is not empty and is an existing folder (links
// followed); the answer is platform::resolve_path of it. Any failure counts
// as "not a folder".
std::optional<std::filesystem::path> check_folder(const std::filesystem::path& path);

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_FOLDER_CHECK_H_
