/*
 * Runs the work on a started thread, or in the constructor if starting fails, and keeps its
 * exception for wait().
 */
#include "quorvane/platform/background.h"

#include <utility>

namespace quorvane::platform {

Background::Background(std::function<void()> work, const ThreadStarter& starter)
    : work_(std::move(work)) {
  const auto run = [this] {
    try {
      work_();
    } catch (...) {
      // An exception leaving a thread's function would end the program.
      failure_ = std::current_exception();
    }
  };
  try {
    thread_ = starter(run);
  } catch (const std::exception&) {
    run();  // out of threads or memory: the work is done here
  }
}

Background::~Background() {
  if (thread_.joinable()) thread_.join();
}

void Background::wait() {
  if (thread_.joinable()) thread_.join();
  // Read after the join; the exchange makes a second wait() return quietly.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace quorvane::platform
