// Windows implementation of cache_folder.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the shell headers build on it.
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdlib>

#include "quorvane/platform/cache_folder.h"

namespace quorvane::platform {

namespace {

// The name of the environment variable as wide text.
constexpr wchar_t kVariable[] = L"QUORVANE_CACHE_DIR";
static_assert(sizeof kVariable / sizeof kVariable[0] == sizeof kCacheFolderVariable);

}  // namespace

std::filesystem::path cache_folder() {
  if (const wchar_t* chosen = ::_wgetenv(kVariable); chosen != nullptr && *chosen != L'\0') {
    return std::filesystem::path(chosen);
  }
  PWSTR local = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local))) {
    folder = std::filesystem::path(local) / L"Quorvane";
  }
  ::CoTaskMemFree(local);
  return folder;
}

}  // namespace quorvane::platform
