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

// Throws the OSError kind for `code` with `message` as it stands. The one
// mapping from system errors to OSError kinds; a default-constructed code
// gives a plain OSError.
[[noreturn]] void throw_os_error_message(std::error_code code, const std::string& message);

// Throws the OSError kind for the C library error number `err` (EIO when 0)
// naming `path`.
[[noreturn]] void throw_errno(int err, const std::filesystem::path& path);

// Throws the OSError kind for the calling thread's last system error (errno
// on POSIX, GetLastError on Windows) naming `path`.
[[noreturn]] void throw_last_error(const std::filesystem::path& path);

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_OS_ERROR_H_
