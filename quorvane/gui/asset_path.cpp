/*
 * Looks on the disk at each call for the resource folder, then joins file names to it; nothing is
 * cached.
 */
#include "quorvane/gui/asset_path.h"

#include <system_error>

#include "quorvane/platform/executable_path.h"
#include "quorvane/platform/platform.h"

#ifndef QUORVANE_SOURCE_ROOT
// With this default the fallback folder is relative to the current working directory.
#define QUORVANE_SOURCE_ROOT "."
#endif

namespace quorvane::gui {

namespace fs = std::filesystem;

fs::path application_asset_folder() {
  const fs::path executable = platform::executable_path();
  if (!executable.empty()) {
    fs::path packaged = executable.parent_path() / "assets";
    // With `ec`, a failed lookup gives false instead of throwing, so the fallback is used.
    std::error_code ec;
    if (fs::is_directory(packaged, ec)) return packaged;
  }
  return platform::utf8_to_path(QUORVANE_SOURCE_ROOT) / "packaging" / "windows" / "assets";
}

fs::path application_asset_path(std::string_view filename) {
  return application_asset_folder() / platform::utf8_to_path(filename);
}

}  // namespace quorvane::gui
