// Opening by a path of any length on POSIX systems, where one call takes a
// path of at most PATH_MAX bytes (4,096 on Linux): folders nested deeper
// than that are still walked and read. Used by the POSIX implementations
// only; Windows takes paths of up to 32,767 characters in their long form.

#ifndef QUORVANE_PLATFORM_LONG_PATH_H_
#define QUORVANE_PLATFORM_LONG_PATH_H_

#include <filesystem>

namespace quorvane::platform {

// As open(path, flags): the new descriptor, or -1 with errno set. A path the
// system finds too long is opened in steps: the longest leading part it
// takes, then one name after another relative to the folder opened before
// (each step a folder, opened for lookups only). `flags` apply to the last
// step.
int open_any_length(const std::filesystem::path& path, int flags);

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_LONG_PATH_H_
