// Scheduling priorities that keep the window responsive while a scan keeps
// every core busy: the window thread must win the processor whenever it has
// an event to handle.

#ifndef QUORVANE_PLATFORM_THREAD_PRIORITY_H_
#define QUORVANE_PLATFORM_THREAD_PRIORITY_H_

namespace quorvane::platform {

// Marks the calling thread as the interactive one. On Windows it runs above
// normal priority from now on (threads there do not pass a priority on to the
// threads they start, so lowering a scan's own thread alone would leave its
// helpers at normal priority). Elsewhere nothing changes: raising a priority
// needs privileges there, and lowering the background work suffices.
void favour_interactive_thread();

// Lowers the calling thread's priority for background work. On Linux (nice
// value of the thread) and macOS (utility quality of service) the threads it
// starts afterwards inherit the lower priority, so a scan and all its reader
// threads yield to the window thread. Failures are ignored: the work then
// runs at its old priority.
void lower_background_thread_priority();

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_THREAD_PRIORITY_H_
