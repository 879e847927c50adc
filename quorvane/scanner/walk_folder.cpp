#include "quorvane/scanner/walk_folder.h"

#include <utility>

#include "quorvane/errors.h"
#include "quorvane/platform/platform.h"
#include "quorvane/scanner/classify.h"

namespace quorvane::scanner {

namespace fs = std::filesystem;

WalkResult walk_folder(const fs::path& root) {
  WalkResult result;
  // An explicit stack instead of recursion: folders nested thousands of
  // levels deep cannot exhaust the call stack.
  std::vector<fs::path> pending{root};
  while (!pending.empty()) {
    const fs::path folder = std::move(pending.back());
    pending.pop_back();
    std::vector<platform::DirectoryEntry> entries;
    try {
      entries = platform::list_directory(folder);
    } catch (const OSError& error) {
      result.access_errors.push_back(error.what());
      continue;
    }
    std::vector<fs::path> descend;
    for (const auto& entry : entries) {
      if (!entry.is_directory) continue;
      if (entry.is_link || should_ignore(entry.path)) {
        ++result.skipped;
      } else {
        descend.push_back(entry.path);
      }
    }
    for (const auto& entry : entries) {
      if (entry.is_directory || entry.is_link) continue;
      if (should_ignore(entry.path)) {
        ++result.skipped;
      } else {
        result.files.push_back(entry.path.native());
      }
    }
    // Links to files and broken links are skipped without being counted.
    for (auto it = descend.rbegin(); it != descend.rend(); ++it) pending.push_back(*it);
  }
  return result;
}

}  // namespace quorvane::scanner
