// The messages a scan job sends to the window, and the queue that carries
// them: the only thing the worker thread and the window thread share.

#ifndef QUORVANE_GUI_SCAN_MESSAGES_H_
#define QUORVANE_GUI_SCAN_MESSAGES_H_

#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace quorvane::gui {

// The folder passed the check at Start and the job begins.
struct ScanStarted {};

// The folder was no longer an existing folder at Start: nothing ran.
struct ScanRefused {};

// A step of the job: the phase text and the percent to show.
struct ScanProgress {
  std::string phase;
  int percent = 0;
};

// What the window shows of a finished scan: the counts of its summary line.
// The result itself stays with (and is released on) the worker.
struct ScanCounts {
  int64_t total_files = 0;
  int64_t ready_files = 0;      // records whose use status is READY
  int64_t suggested_plans = 0;  // knowledge-base plans other than PENDING
};

// The job's last message when it succeeded: the counts of the result and
// where the three outputs were written.
struct ScanComplete {
  ScanCounts counts;
  std::filesystem::path output_folder;
  std::filesystem::path report;
  std::filesystem::path rectification;
  std::filesystem::path inventory;
};

// The job's last message when it failed: the failure's message.
struct ScanFailure {
  std::string message;
};

// After the job: whether `folder` (the scanned folder as the window named
// it) is still an existing folder, which decides whether Start is offered
// again.
struct FolderRechecked {
  std::string folder;
  bool exists = false;
};

using ScanMessage = std::variant<ScanStarted, ScanRefused, ScanProgress, ScanComplete, ScanFailure,
                                 FolderRechecked>;

// The channel from one scan's worker to the window, safe between threads.
// Progress is kept as one slot holding the latest report: a worker that
// reports after every file overwrites it, and the window, which takes
// whatever is there every 100 ms, sees each pump's newest value only. Every
// other message is kept in order. The job's last message (ScanComplete or
// ScanFailure) is taken after all progress put before it, and only the
// first of them counts: progress and job ends put after it are dropped.
class MessageQueue {
 public:
  void put(ScanMessage message);
  // The oldest message not yet taken (the pending progress, if any, counts
  // as put at its latest put), or nothing when there is none. Never waits
  // for the worker beyond the short lock.
  std::optional<ScanMessage> try_take();

 private:
  std::mutex mutex_;
  std::deque<ScanMessage> messages_;      // in order, all older than progress_
  std::optional<ScanProgress> progress_;  // the latest report not yet taken
  bool ended_ = false;                    // the job's last message was put
};

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_SCAN_MESSAGES_H_
