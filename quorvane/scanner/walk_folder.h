// walk_folder: the kept files of a folder tree, in walk order.

#ifndef QUORVANE_SCANNER_WALK_FOLDER_H_
#define QUORVANE_SCANNER_WALK_FOLDER_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvane/platform/platform.h"
#include "quorvane/platform/thread_starter.h"

namespace quorvane::scanner {

// The walk alone: the kept file paths in walk order (a folder's own files
// before its sub-folders', depth first), with the skip counter and the
// access errors of folders that could not be listed, each where the walk met
// that folder. The paths are held as native strings, as AnalysisInput holds
// them, so that a walk of many files does not also keep every component of
// every path parsed.
struct WalkResult {
  std::vector<std::filesystem::path::string_type> files;
  // The status the listing gave of each file (Windows), parallel to `files`;
  // empty when the listings gave none (POSIX). Lets a caller describe a file
  // it does not read without asking the file system again.
  std::vector<std::optional<platform::FileStatus>> listed;
  int64_t skipped = 0;
  std::vector<std::string> access_errors;

  // The listed status of files[i], or nothing.
  std::optional<platform::FileStatus> listed_status(size_t i) const {
    return i < listed.size() ? listed[i] : std::nullopt;
  }
};

// Folders listed at once: on a file share each listing is mostly waiting
// for the server, so several in flight hide each other's latency.
inline constexpr size_t kListingsInFlight = 16;

// Walks the tree under `root` top-down without following links, skipping
// links and ignored entries. Lists up to `listings` folders at once: the
// caller's thread and up to `listings` - 1 helper threads from `starter`
// (fewer when the system refuses some; with none, the caller lists every
// folder itself). Whatever the threads, the result is exactly that of
// listing one folder after the other in walk order, failures included: a
// folder that cannot be listed contributes its access error alone, and any
// other failure is rethrown here as the one-at-a-time walk would have met it.
// Memory grows with the tree, and no depth of folders exhausts a stack.
WalkResult walk_folder(const std::filesystem::path& root, size_t listings = kListingsInFlight,
                       const platform::ThreadStarter& starter = platform::start_thread);

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_WALK_FOLDER_H_
