/*
 * Turns system error codes into exceptions whose type tells callers what went wrong. An errno
 * value is first wrapped as a generic code, then given its text, and the kind is chosen last, in
 * one place. Each path through that choice throws.
 */
#include "quorvane/platform/os_error.h"

#include <cerrno>

#include "quorvane/errors.h"
#include "quorvane/platform/platform.h"

namespace quorvane::platform {

void throw_os_error(std::error_code code, const std::filesystem::path& path) {
  throw_os_error_message(code, "[Errno " + std::to_string(code.value()) + "] " + code.message() +
                                   ": '" + path_to_utf8(path) + "'");
}

void throw_errno(int err, const std::filesystem::path& path) {
  // Zero would give an empty code, whose text speaks of no error.
  throw_os_error(std::error_code(err != 0 ? err : EIO, std::generic_category()), path);
}

void throw_os_error_message(std::error_code code, const std::string& message) {
  if (!code) throw OSError(message);
#ifdef _WIN32
  // A file another program holds open without sharing it, or has locked a
  // range of, cannot be read for now: to the user, access is refused.
  constexpr int kSharingViolation = 32;  // ERROR_SHARING_VIOLATION
  constexpr int kLockViolation = 33;     // ERROR_LOCK_VIOLATION
  if (code.category() == std::system_category() &&
      (code.value() == kSharingViolation || code.value() == kLockViolation)) {
    throw PermissionError(message);
  }
#endif
  // Portable conditions let errno values and Windows codes share the tests below: ENOENT and
  // ERROR_FILE_NOT_FOUND both match no_such_file_or_directory. A code matching none of them ends
  // as a plain OSError.
  const std::error_condition condition = code.default_error_condition();
  if (condition == std::errc::no_such_file_or_directory) throw FileNotFoundError(message);
  if (condition == std::errc::permission_denied ||
      condition == std::errc::operation_not_permitted) {
    throw PermissionError(message);
  }
  if (condition == std::errc::not_a_directory) throw NotADirectoryError(message);
  if (condition == std::errc::is_a_directory) throw IsADirectoryError(message);
  if (condition == std::errc::timed_out) throw TimeoutError(message);
  throw OSError(message);
}

}  // namespace quorvane::platform
