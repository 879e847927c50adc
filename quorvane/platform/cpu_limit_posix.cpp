// POSIX implementation of the processor-time limit: the soft RLIMIT_CPU is
// moved to the time used so far plus the budget, and the SIGXCPU the kernel
// sends past it ends the process with the chosen exit status. The hard
// limit is left alone: lowering it could never be undone.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "quorvane/platform/cpu_limit.h"

namespace quorvane::platform {

namespace {

std::atomic<int> g_exit_code{0};

extern "C" void on_cpu_limit(int) { ::_exit(g_exit_code.load()); }

// Processor time used by the whole process so far, in microseconds.
int64_t used_microseconds() {
  struct rusage usage;
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  const auto micros = [](const timeval& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000 + static_cast<int64_t>(t.tv_usec);
  };
  return micros(usage.ru_utime) + micros(usage.ru_stime);
}

}  // namespace

void end_process_past_cpu_time(std::chrono::milliseconds more, int exit_code) {
  g_exit_code.store(exit_code);
  // The hard limit, read once, and the soft limit last set: the limit
  // counts whole seconds, so for a run of short tasks it changes about once
  // per second of processor time and is not set again in between.
  static const rlimit initial = [] {
    struct sigaction action {};
    action.sa_handler = on_cpu_limit;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXCPU, &action, nullptr);
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_CPU, &limit) != 0) limit.rlim_cur = limit.rlim_max = RLIM_INFINITY;
    return limit;
  }();
  static rlim_t last_set = initial.rlim_cur;
  rlim_t wanted = initial.rlim_max;
  if (more.count() > 0) {
    const int64_t end_us = used_microseconds() + static_cast<int64_t>(more.count()) * 1000;
    const auto seconds = static_cast<rlim_t>((end_us + 999999) / 1000000);
    wanted = initial.rlim_max == RLIM_INFINITY ? seconds : std::min(seconds, initial.rlim_max);
  }
  if (wanted == last_set) return;
  struct rlimit limit = initial;
  limit.rlim_cur = wanted;
  if (::setrlimit(RLIMIT_CPU, &limit) == 0) last_set = wanted;
}

}  // namespace quorvane::platform
