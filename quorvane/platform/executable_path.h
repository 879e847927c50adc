// The path of the running program's own executable file.

#ifndef QUORVANE_PLATFORM_EXECUTABLE_PATH_H_
#define QUORVANE_PLATFORM_EXECUTABLE_PATH_H_

#include <filesystem>

namespace quorvane::platform {

// The absolute path of the running executable, or an empty path when the
// system cannot tell it.
std::filesystem::path executable_path();

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_EXECUTABLE_PATH_H_
