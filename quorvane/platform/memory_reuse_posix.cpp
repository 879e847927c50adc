#include "quorvane/platform/memory_reuse.h"

#include <cstdlib>  // defines __GLIBC__ on glibc systems

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorvane::platform {

void keep_freed_memory_for_reuse() {
#if defined(__GLIBC__)
  // glibc gives back the free top of the heap once it passes 128 KiB and
  // maps blocks above a threshold afresh for every allocation. Here the heap
  // grows in 64 MiB steps, keeps up to 256 MiB free at its top, and serves
  // blocks below 32 MiB itself; larger ones are still mapped and unmapped,
  // so one very large file does not leave its memory held.
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

}  // namespace quorvane::platform
