// Turns an operating-system error number into the matching OSError kind.

#ifndef QUORVANE_PLATFORM_OS_ERROR_H_
#define QUORVANE_PLATFORM_OS_ERROR_H_

#include <filesystem>
#include <string>
#include <system_error>

namespace quorvane::platform {

// Throws the OSError kind for `code`, with the message
// "[Errno N] <description>: '<path>'".
[[noreturn]] void throw_os_error(std::error_code code, const std::filesystem::path& path);

// Rethrows a std::filesystem::filesystem_error as the matching OSError kind.
[[noreturn]] void throw_filesystem_error(const std::filesystem::filesystem_error& error);

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_OS_ERROR_H_
