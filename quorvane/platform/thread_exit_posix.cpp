// Thread-exit callbacks in a thread-local object's destructor, which the C++
// runtime runs as the thread ends (and for the main thread at exit).

#include <utility>
#include <vector>

#include "quorvane/platform/thread_exit.h"

namespace quorvane::platform {
namespace {

struct Cleanups {
  std::vector<std::pair<void (*)(void*), void*>> list;
  ~Cleanups() {
    for (auto it = list.rbegin(); it != list.rend(); ++it) it->first(it->second);
  }
};

}  // namespace

void at_thread_exit(void (*cleanup)(void*), void* data) {
  thread_local Cleanups cleanups;
  cleanups.list.emplace_back(cleanup, data);
}

}  // namespace quorvane::platform
