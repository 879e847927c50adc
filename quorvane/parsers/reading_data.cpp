/*
 * Looks for a cMap directory in a fixed list of poppler folders, those near the program first, and
 * stops at the first found.
 */
#include "quorvane/parsers/reading_data.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "quorvane/platform/executable_path.h"

namespace quorvane::parsers {

bool reading_data_installed() {
  namespace fs = std::filesystem;
  const fs::path program_folder = platform::executable_path().parent_path();
  std::vector<fs::path> candidates = {"/usr/share/poppler", "/usr/local/share/poppler",
                                      "/opt/homebrew/share/poppler"};
  // With an empty program folder these paths would be relative to the working directory.
  if (!program_folder.empty()) {
    candidates.insert(candidates.begin(), {program_folder / "share" / "poppler",
                                           program_folder.parent_path() / "share" / "poppler"});
  }
  for (const fs::path& folder : candidates) {
    // With an error code, a folder that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    if (fs::is_directory(folder / "cMap", ec)) return true;
  }
  return false;
}

}  // namespace quorvane::parsers
