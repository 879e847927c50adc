// Keeping freed memory in the process for reuse, for a process that builds
// and drops large structures again and again (the reader process: one file
// after another, each taking tens of megabytes while it is read).

#ifndef QUORVANE_PLATFORM_MEMORY_REUSE_H_
#define QUORVANE_PLATFORM_MEMORY_REUSE_H_

namespace quorvane::platform {

// Asks the allocator to keep memory freed by the process for its next
// allocations instead of handing it back to the system at once. Handing it
// back and faulting it in again for the next file costs more than reading a
// small document, the more so on virtual machines. Best effort: where the
// allocator offers no such setting, nothing changes. Call once, early, before
// other threads start.
void keep_freed_memory_for_reuse();

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_MEMORY_REUSE_H_
