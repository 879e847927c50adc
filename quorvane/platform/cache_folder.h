// The folder the program keeps its caches in, in the user's own cache
// location, never beside anything it scans.

#ifndef QUORVANE_PLATFORM_CACHE_FOLDER_H_
#define QUORVANE_PLATFORM_CACHE_FOLDER_H_

#include <filesystem>

namespace quorvane::platform {

// The environment variable that, when set and not empty, names the cache
// folder instead (tests and test runs keep their caches apart with it).
inline constexpr char kCacheFolderVariable[] = "QUORVANE_CACHE_DIR";

// The program's cache folder: QUORVANE_CACHE_DIR when set; otherwise
// $XDG_CACHE_HOME/quorvane or ~/.cache/quorvane (Linux and other POSIX
// systems), ~/Library/Caches/Quorvane (macOS), %LOCALAPPDATA%\Quorvane
// (Windows). An empty path when none can be told (no home folder). The
// folder is not created.
std::filesystem::path cache_folder();

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_CACHE_FOLDER_H_
