// Bounds how long a test body may run, for code that could hang (a thread
// pool that never stops, a lost wake-up).

#ifndef QUORVANE_TESTS_SUPPORT_WATCHDOG_H_
#define QUORVANE_TESTS_SUPPORT_WATCHDOG_H_

#include <chrono>
#include <functional>

namespace quorvane::testing {

// Runs `body` on its own thread and waits at most `limit` for it; failures
// it throws are rethrown here. A body still running after `limit` cannot be
// interrupted, so the test program is then ended at once with a message
// naming the test, rather than hanging until the test runner's timeout.
void run_with_watchdog(std::chrono::seconds limit, const std::function<void()>& body);

}  // namespace quorvane::testing

#endif  // QUORVANE_TESTS_SUPPORT_WATCHDOG_H_
