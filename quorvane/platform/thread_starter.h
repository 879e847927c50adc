// Starting worker threads, which the system may refuse.
//
// Creating a std::thread throws std::system_error when the system is out of
// threads or memory. A pool that meets this part way must not lose the
// threads it already has (destroying a joinable std::thread ends the
// program), so pools start their helpers through start_threads, which stops
// at the first refusal and leaves the caller with fewer helpers.

#ifndef QUORVANE_PLATFORM_THREAD_STARTER_H_
#define QUORVANE_PLATFORM_THREAD_STARTER_H_

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace quorvane::platform {

// Starts one thread running `work`, or throws as std::thread's constructor
// does. Tests pass their own to make starting fail on purpose.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

// The starter used outside tests: a plain std::thread.
std::thread start_thread(std::function<void()> work);

// Starts up to `count` threads running `work` and appends them to
// `threads`. Stops at the first thread `starter` cannot create; the threads
// already started keep running. Returns how many were started. Never throws
// because a thread could not be started.
size_t start_threads(std::vector<std::thread>& threads, size_t count,
                     const std::function<void()>& work, const ThreadStarter& starter);

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_THREAD_STARTER_H_
