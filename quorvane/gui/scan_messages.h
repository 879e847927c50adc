// The messages a scan job sends to the window, and the queue that carries
// them: the only thing the worker thread and the window thread share.

#ifndef QUORVANE_GUI_SCAN_MESSAGES_H_
#define QUORVANE_GUI_SCAN_MESSAGES_H_

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "quorvane/scanner/scan_result.h"

namespace quorvane::gui {

// A step of the job: the phase text and the percent to show.
struct ScanProgress {
  std::string phase;
  int percent = 0;
};

// The job's last message when it succeeded: the result, handed over whole,
// and where the three outputs were written.
struct ScanComplete {
  scanner::ScanResult result;
  std::filesystem::path output_folder;
  std::filesystem::path report;
  std::filesystem::path rectification;
  std::filesystem::path inventory;
};

// The job's last message when it failed: the failure's message.
struct ScanFailure {
  std::string message;
};

using ScanMessage = std::variant<ScanProgress, ScanComplete, ScanFailure>;

// An unbounded first-in-first-out queue, safe between threads. The worker
// puts; the window thread takes without waiting.
class MessageQueue {
 public:
  void put(ScanMessage message);
  // The oldest message, or nothing when the queue is empty.
  std::optional<ScanMessage> try_take();

 private:
  std::mutex mutex_;
  std::deque<ScanMessage> messages_;
};

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_SCAN_MESSAGES_H_
