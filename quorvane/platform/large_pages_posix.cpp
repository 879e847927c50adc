#include "quorvane/platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace quorvane::platform {

void prefer_large_pages([[maybe_unused]] void* data, [[maybe_unused]] size_t bytes) {
#if defined(MADV_HUGEPAGE)
  constexpr size_t kLargePage = size_t{2} << 20;
  if (data == nullptr) return;
  const size_t misalignment = reinterpret_cast<uintptr_t>(data) % kLargePage;
  const size_t skip = misalignment == 0 ? 0 : kLargePage - misalignment;
  if (bytes <= skip) return;
  const size_t length = (bytes - skip) / kLargePage * kLargePage;
  if (length == 0) return;
  // Refused where large pages are switched off; the memory works as before.
  madvise(static_cast<char*>(data) + skip, length, MADV_HUGEPAGE);
#endif
}

}  // namespace quorvane::platform
