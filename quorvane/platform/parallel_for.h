// Runs independent pieces of work on all cores.

#ifndef QUORVANE_PLATFORM_PARALLEL_FOR_H_
#define QUORVANE_PLATFORM_PARALLEL_FOR_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "quorvane/platform/thread_starter.h"

namespace quorvane::platform {

// Calls fn(i) once for every i in [0, n), spread over the machine's cores
// (the calling thread included). Calls for different i may run at the same
// time, so fn must only write to state that belongs to its own i. If any call
// throws, no further calls start and the first failure is rethrown here after
// all running calls have ended. Helper threads come from `starter`; when the
// system refuses some, the work is shared among those that started, or done
// on the calling thread alone.
template <typename Fn>
void parallel_for(size_t n, Fn&& fn, const ThreadStarter& starter = start_thread) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t threads = std::min({cores, size_t{8}, n});
  if (threads <= 1) {
    for (size_t i = 0; i < n; ++i) fn(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  auto work = [&] {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      const size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= n) return;
      try {
        fn(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> helpers;
  start_threads(helpers, threads - 1, work, starter);
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_PARALLEL_FOR_H_
