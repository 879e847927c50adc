/*
 * Lowers the priority of one thread and reads nice values from inside three: the lowered thread, a
 * helper it starts afterwards, and the caller. On Linux the nice value belongs to the thread, and
 * a new thread inherits its creator's.
 */
#include "quorvane/platform/thread_priority.h"

#include <gtest/gtest.h>

#if defined(__linux__)

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace quorvane::platform {
namespace {

int own_nice_value() {
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

TEST(ThreadPriority, BackgroundThreadAndTheThreadsItStartsRunLower) {
  const int window_nice = own_nice_value();
  // 19 is the highest nice value, so nothing could rise above it.
  if (window_nice >= 19) GTEST_SKIP() << "already at the lowest priority";
  int background_nice = window_nice;
  int helper_nice = window_nice;
  std::thread background([&] {
    lower_background_thread_priority();
    background_nice = own_nice_value();
    std::thread helper([&] { helper_nice = own_nice_value(); });
    helper.join();
  });
  background.join();

  EXPECT_GT(background_nice, window_nice);
  EXPECT_EQ(helper_nice, background_nice);
  EXPECT_EQ(own_nice_value(), window_nice);  // the calling thread is untouched
}

}  // namespace
}  // namespace quorvane::platform

#endif  // __linux__
