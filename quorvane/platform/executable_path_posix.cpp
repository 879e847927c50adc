// POSIX implementation of executable_path (Linux, macOS).

#include "quorvane/platform/executable_path.h"

#if defined(__APPLE__)
#include <mach-o/dyld.h>

#include <cstdint>
#include <vector>
#endif

#include <system_error>

namespace quorvane::platform {

std::filesystem::path executable_path() {
  std::error_code ec;
#if defined(__APPLE__)
  uint32_t size = 0;
  // With no buffer to fill, this call only stores the needed length in `size`.
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
  // The reported name may be relative or pass through links, which canonical resolves; a failure
  // lands in `ec` instead of being thrown.
  std::filesystem::path path = std::filesystem::canonical(buffer.data(), ec);
#else
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
  if (ec) return {};
  return path;
}

}  // namespace quorvane::platform
