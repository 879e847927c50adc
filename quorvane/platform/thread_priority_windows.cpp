// Windows implementation of the thread priorities.

#define NOMINMAX
#include <windows.h>

#include "quorvane/platform/thread_priority.h"

namespace quorvane::platform {

void favour_interactive_thread() {
  ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
}

void lower_background_thread_priority() {
  ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace quorvane::platform
