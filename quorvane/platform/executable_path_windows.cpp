// Windows implementation of executable_path.

#define NOMINMAX
#include <windows.h>

#include <string>

#include "quorvane/platform/executable_path.h"

namespace quorvane::platform {

std::filesystem::path executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A name that does not fit is cut to fill the buffer, so only a smaller length proves it
    // whole.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    // Doubling from 260 ends at 33,280, beyond the longest path Windows takes.
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace quorvane::platform
