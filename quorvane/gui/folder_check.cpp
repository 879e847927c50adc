/*
 * Accepts a path only if it is a folder and can be resolved; the catch turns exceptions, such as
 * one from resolving, into a refusal.
 */
#include "quorvane/gui/folder_check.h"

#include <exception>
#include <system_error>

#include "quorvane/platform/platform.h"

namespace quorvane::gui {

namespace fs = std::filesystem;

std::optional<fs::path> check_folder(const fs::path& path) {
  if (path.empty()) return std::nullopt;
  try {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return std::nullopt;
    return platform::resolve_path(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace quorvane::gui
