// A limit on the processor time this process may use from now on, for a
// process that works through one task after another and must not spend
// more than a budget of processor time on any one of them, however long it
// waits for the processor on a busy machine.

#ifndef QUORVANE_PLATFORM_CPU_LIMIT_H_
#define QUORVANE_PLATFORM_CPU_LIMIT_H_

#include <chrono>

namespace quorvane::platform {

// Ends this process with `exit_code` once it has used `more` processor time
// (all its threads together) past what it has used so far; each call
// replaces the limit of the one before. On POSIX the limit counts in whole
// seconds (rounded up) and the kernel checks it about once a second; on
// Windows a watchdog thread checks it every 50 ms. A zero `more` removes the
// limit. Called from one thread only.
void end_process_past_cpu_time(std::chrono::milliseconds more, int exit_code);

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_CPU_LIMIT_H_
