// The checks of the folders the user chooses or drops, made off the window
// thread. Each choice starts a check on a detached thread; the window takes
// the answer from its message pump. Only the newest choice's answer is ever
// handed out: a newer choice (or forget()) makes every older check stale,
// and a stale answer is dropped when it arrives.
//
// Threads stuck on a dead share are never waited for. At most
// kMaxUnanswered checks may wait on the disk at one time, stale ones
// included:
// - choosing a path whose check is still waiting does not start another
//   thread; that check becomes the newest again and its answer is used;
// - choosing any other path while kMaxUnanswered checks wait answers at once
//   that the path is not available (no folder), as a folder that cannot be
//   reached is not one the window can use. Once a stuck check returns, its
//   thread ends and new choices are checked again.

#ifndef QUORVANE_GUI_FOLDER_CHECKS_H_
#define QUORVANE_GUI_FOLDER_CHECKS_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "quorvane/gui/detached_tasks.h"
#include "quorvane/gui/folder_check.h"

namespace quorvane::gui {

// The answer to the newest check.
struct FolderAnswer {
  std::filesystem::path asked;
  std::optional<std::filesystem::path> folder;  // resolved; nothing when not a usable folder
};

class FolderChecks {
 public:
  static constexpr size_t kMaxUnanswered = 4;

  explicit FolderChecks(FolderCheck check);

  // Starts the check of `path` (see above); every earlier check is stale.
  void start(const std::filesystem::path& path);
  // Makes every check stale.
  void forget();
  // The newest check's answer once it has arrived, handed out once.
  std::optional<FolderAnswer> take_answer();
  // Waits up to `limit` for the newest check's answer to arrive; true when
  // it has (it is then taken with take_answer()).
  bool wait_for_answer(std::chrono::milliseconds limit);
  // The checks whose thread is still inside the file system, stale included.
  size_t unanswered() const { return tasks_.running(); }

 private:
  struct State {
    std::mutex mutex;
    uint64_t next_ticket = 1;
    uint64_t newest = 0;                                // 0: no answer wanted
    std::map<uint64_t, std::filesystem::path> waiting;  // ticket -> path being checked
    std::optional<FolderAnswer> answer;                 // the newest's, not yet taken
    std::condition_variable answered;
  };

  FolderCheck check_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  DetachedTasks tasks_{kMaxUnanswered};
};

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_FOLDER_CHECKS_H_
