#include "quorvane/gui/detached_tasks.h"

#include <system_error>
#include <thread>
#include <utility>

namespace quorvane::gui {

DetachedTasks::DetachedTasks(size_t limit) : limit_(limit) {}

bool DetachedTasks::try_run(std::function<void()> task) {
  // Only the owner's thread starts tasks, so the count cannot grow between
  // the test and the increment; tasks ending meanwhile only lower it.
  if (running_->load() >= limit_) return false;
  running_->fetch_add(1);
  try {
    std::thread([task = std::move(task), running = running_] {
      task();
      running->fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    running_->fetch_sub(1);
    return false;
  }
  return true;
}

}  // namespace quorvane::gui
