#include "quorvane/platform/stuck_calls.h"

#include <cerrno>

#include "quorvane/platform/os_error.h"

namespace quorvane::platform {

std::exception_ptr timeout_error(const std::filesystem::path& path) {
  try {
    throw_errno(ETIMEDOUT, path);
  } catch (...) {
    return std::current_exception();
  }
}

}  // namespace quorvane::platform
