// walk_folder: the kept files of a folder tree, in walk order.

#ifndef QUORVANE_SCANNER_WALK_FOLDER_H_
#define QUORVANE_SCANNER_WALK_FOLDER_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvane/platform/platform.h"
#include "quorvane/platform/stuck_calls.h"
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

// How long one folder's listing may take before the walk gives up on it:
// as long as one file's reading may take.
inline constexpr std::chrono::milliseconds kListingTimeout{120'000};

struct WalkOptions {
  // Folders listed at once, each on a helper thread of its own.
  size_t listings = kListingsInFlight;
  // How long a listing may take before its folder is given up on; zero
  // waits without limit.
  std::chrono::milliseconds listing_timeout = kListingTimeout;
  // Where the threads left waiting in listings are counted. A copy shares
  // the count, so a caller that passes its own sees the walk's threads and
  // the walk sees the caller's; by default the walk counts alone.
  platform::StuckCalls stuck_calls;
  // Starts the helper threads; tests make it refuse.
  platform::ThreadStarter starter = platform::start_thread;
};

// Walks the tree under `root` top-down without following links, skipping
// links and ignored entries. Folders are listed by up to `listings` helper
// threads from `starter` (fewer when the system refuses some) while the
// caller's thread passes them in walk order. The result is exactly that of
// listing one folder after the other in walk order, failures included: a
// folder that cannot be listed contributes its access error alone, and any
// other failure is rethrown here as the one-at-a-time walk would have met it.
//
// A listing that has not answered within `listing_timeout` is given up on:
// its folder contributes the timed-out access error naming it
// (platform::timeout_error) at its place in walk order and nothing else,
// the thread waiting in it is left behind, counted in `stuck_calls`, and a
// fresh helper takes its place. Once `stuck_calls` reports the storage
// gone, nothing more is listed: listings in flight are given up on as well,
// every folder not yet listed gets the timed-out error without a call, and
// the walk returns at once; so one walk leaves fewer than
// platform::kMaxStuckCalls + `listings` threads behind. When no helper
// thread can be started at all (or none in place of those left behind),
// the caller lists the remaining folders on its own thread, without a time
// limit. Threads left behind hold only copies and shared state: they may
// outlive the walk and report to `stuck_calls` when their call returns.
// Memory grows with the tree, and no depth of folders exhausts a stack.
WalkResult walk_folder(const std::filesystem::path& root, const WalkOptions& options = {});

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_WALK_FOLDER_H_
