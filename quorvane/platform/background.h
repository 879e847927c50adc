// Runs one piece of work on another thread while the calling thread goes on
// with its own.

#ifndef QUORVANE_PLATFORM_BACKGROUND_H_
#define QUORVANE_PLATFORM_BACKGROUND_H_

#include <exception>
#include <functional>
#include <thread>

#include "quorvane/platform/thread_starter.h"

namespace quorvane::platform {

class Background {
 public:
  // Starts `work` on a thread from `starter`. When the system refuses a
  // thread, `work` runs here instead, before the constructor returns.
  explicit Background(std::function<void()> work, const ThreadStarter& starter = start_thread);
  // Waits for the work when wait() was not called; what it threw is then
  // dropped.
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // Waits until the work has ended and rethrows what it threw.
  void wait();

 private:
  std::function<void()> work_;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_BACKGROUND_H_
