// Windows implementation of the processor-time limit: Windows has no limit
// that can be moved per task (a job's limit counts from the start of the
// process), so a watchdog thread compares the process's processor time with
// the current limit every 50 ms and ends the process past it.

#define NOMINMAX
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "quorvane/platform/cpu_limit.h"

namespace quorvane::platform {

namespace {

// The processor time, in 100-nanosecond units, past which the process
// ends; 0 for no limit.
std::atomic<int64_t> g_limit{0};
std::atomic<int> g_exit_code{0};

int64_t used_hundred_nanoseconds() {
  FILETIME created, exited, kernel, user;
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  const auto count = [](const FILETIME& t) {
    return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return count(kernel) + count(user);
}

}  // namespace

void end_process_past_cpu_time(std::chrono::milliseconds more, int exit_code) {
  g_exit_code.store(exit_code);
  g_limit.store(more.count() <= 0
                    ? 0
                    : used_hundred_nanoseconds() + static_cast<int64_t>(more.count()) * 10000);
  static const bool watching = [] {
    try {
      std::thread([] {
        for (;;) {
          ::Sleep(50);
          const int64_t limit = g_limit.load();
          if (limit != 0 && used_hundred_nanoseconds() > limit) {
            ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(g_exit_code.load()));
          }
        }
      }).detach();
      return true;
    } catch (...) {
      // Without the thread there is no limit here; the parent's wall-clock
      // deadline still ends the process.
      return false;
    }
  }();
  (void)watching;
}

}  // namespace quorvane::platform
