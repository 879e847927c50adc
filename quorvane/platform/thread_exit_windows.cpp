// Thread-exit callbacks in fiber-local storage: the system calls the slot's
// callback with the thread's value as the thread ends. The list lives on the
// heap, not in thread-local storage, so it is intact when the callback runs.

#define NOMINMAX
#include <windows.h>

#include <new>
#include <utility>
#include <vector>

#include "quorvane/platform/thread_exit.h"

namespace quorvane::platform {
namespace {

using Cleanups = std::vector<std::pair<void (*)(void*), void*>>;

void NTAPI run_cleanups(void* value) {
  auto* cleanups = static_cast<Cleanups*>(value);
  if (cleanups == nullptr) return;
  for (auto it = cleanups->rbegin(); it != cleanups->rend(); ++it) it->first(it->second);
  delete cleanups;
}

// One slot for the whole process, allocated on first use and never freed.
DWORD cleanup_slot() {
  static const DWORD slot = FlsAlloc(run_cleanups);
  return slot;
}

}  // namespace

void at_thread_exit(void (*cleanup)(void*), void* data) {
  const DWORD slot = cleanup_slot();
  if (slot == FLS_OUT_OF_INDEXES) throw std::bad_alloc();
  auto* cleanups = static_cast<Cleanups*>(FlsGetValue(slot));
  if (cleanups == nullptr) {
    cleanups = new Cleanups;
    if (!FlsSetValue(slot, cleanups)) {
      delete cleanups;
      throw std::bad_alloc();
    }
  }
  cleanups->emplace_back(cleanup, data);
}

}  // namespace quorvane::platform
