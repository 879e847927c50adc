// POSIX implementation of the thread priorities (Linux, macOS).

#include "quorvane/platform/thread_priority.h"

#if defined(__APPLE__)
#include <pthread.h>
#include <sys/qos.h>
#else
#include <errno.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quorvane::platform {

namespace {

#if !defined(__APPLE__)
// Nice value added for background work: at +10 the kernel's scheduler gives
// a thread of nice 0 about nine times the processor share of such a thread.
constexpr int kBackgroundNiceIncrement = 10;
#endif

}  // namespace

void favour_interactive_thread() {}

void lower_background_thread_priority() {
#if defined(__APPLE__)
  pthread_set_qos_class_self_np(QOS_CLASS_UTILITY, 0);
#else
  // On Linux the nice value belongs to the thread (its kernel task), and a
  // new thread starts with the nice value of the thread that creates it.
  const auto thread_id = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, thread_id);
  if (current == -1 && errno != 0) return;
  ::setpriority(PRIO_PROCESS, thread_id, current + kBackgroundNiceIncrement);
#endif
}

}  // namespace quorvane::platform
