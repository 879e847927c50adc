#include "quorvane/platform/thread_starter.h"

#include <exception>
#include <utility>

namespace quorvane::platform {

std::thread start_thread(std::function<void()> work) { return std::thread(std::move(work)); }

size_t start_threads(std::vector<std::thread>& threads, size_t count,
                     const std::function<void()>& work, const ThreadStarter& starter) {
  size_t started = 0;
  for (; started < count; ++started) {
    try {
      // The slot is made before the thread, so that storing a started
      // thread cannot fail and leave it unjoined.
      threads.reserve(threads.size() + 1);
      threads.push_back(starter(work));
    } catch (const std::exception&) {
      // Out of threads or memory: carry on with the threads there are.
      break;
    }
  }
  return started;
}

}  // namespace quorvane::platform
