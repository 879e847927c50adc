// Work done when a thread ends, for per-thread resources held through plain
// pointers.
//
// A thread-local object with a destructor cannot hold them on Windows: the
// MinGW runtime runs such destructors after the thread's thread-local storage
// has been freed, so they read freed memory. The POSIX implementation keeps
// the callbacks in one thread-local object; the Windows one in fiber-local
// storage, whose callback the system runs as the thread ends.

#ifndef QUORVANE_PLATFORM_THREAD_EXIT_H_
#define QUORVANE_PLATFORM_THREAD_EXIT_H_

namespace quorvane::platform {

// Calls `cleanup(data)` when the calling thread ends; callbacks registered by
// one thread run in the reverse order of registration. `cleanup` must not use
// thread-local variables (they may be gone) and must not throw. Throws
// std::bad_alloc when the callback cannot be recorded.
void at_thread_exit(void (*cleanup)(void*), void* data);

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_THREAD_EXIT_H_
