// Short tasks that may touch the disk, each on a thread of its own that is
// never waited for: a call on a dead network share can block for minutes or
// for ever, and the window must not wait for it, not even when it closes.
// The number of such threads alive at once is bounded, so a share that
// never answers cannot make the program pile up threads.

#ifndef QUORVANE_GUI_DETACHED_TASKS_H_
#define QUORVANE_GUI_DETACHED_TASKS_H_

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace quorvane::gui {

class DetachedTasks {
 public:
  // At most `limit` tasks of this object run at one time.
  explicit DetachedTasks(size_t limit);

  // Runs `task` on a new detached thread and returns true, or returns false
  // without running it when `limit` tasks are still running or no thread
  // can be started. `task` must not throw and must own what it uses: it may
  // outlive this object.
  bool try_run(std::function<void()> task);

  // The tasks started here that have not yet returned.
  size_t running() const { return running_->load(); }

 private:
  size_t limit_;
  std::shared_ptr<std::atomic<size_t>> running_ = std::make_shared<std::atomic<size_t>>(0);
};

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_DETACHED_TASKS_H_
