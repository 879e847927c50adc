/*
 * Picks the cache folder from the program's own variable first, then from the platform's usual
 * place.
 */
#include <cstdlib>

#include "quorvane/platform/cache_folder.h"
#include "quorvane/platform/platform.h"

namespace quorvane::platform {

namespace {

std::filesystem::path from_environment(const char* name) {
  const char* value = std::getenv(name);
  // Unset and empty variables both give an empty path, which is not absolute either.
  return value != nullptr && *value != '\0' ? std::filesystem::path(value)
                                            : std::filesystem::path();
}

}  // namespace

std::filesystem::path cache_folder() {
  if (std::filesystem::path chosen = from_environment(kCacheFolderVariable); !chosen.empty()) {
    // Used as given, with no program name appended.
    return chosen;
  }
  const std::filesystem::path home = home_folder();
#if defined(__APPLE__)
  if (home.empty()) return {};
  return home / "Library" / "Caches" / "Quorvane";
#else
  // A relative XDG_CACHE_HOME is invalid and ignored.
  if (std::filesystem::path xdg = from_environment("XDG_CACHE_HOME"); xdg.is_absolute()) {
    // Comes before the home check, so an absolute XDG_CACHE_HOME works without a home folder.
    return xdg / "quorvane";
  }
  if (home.empty()) return {};
  return home / ".cache" / "quorvane";
#endif
}

}  // namespace quorvane::platform
