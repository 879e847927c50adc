// Backing large, long-lived blocks with large pages where the system offers
// them on request.

#ifndef QUORVANE_PLATFORM_LARGE_PAGES_H_
#define QUORVANE_PLATFORM_LARGE_PAGES_H_

#include <cstddef>
#include <vector>

namespace quorvane::platform {

// Asks the system to back the not yet touched memory of [data, data + bytes)
// with large pages. A scan fills blocks of a hundred megabytes and more, one
// record per file; faulting them in one small page at a time costs more than
// filling them, the more so on virtual machines. Only whole large pages inside
// the block are advised. Best effort: where the system offers no such request,
// nothing changes.
void prefer_large_pages(void* data, size_t bytes);

// Reserves room for `count` elements in the empty vector `v` and advises
// that room as above.
template <typename T>
void reserve_with_large_pages(std::vector<T>& v, size_t count) {
  v.reserve(count);
  prefer_large_pages(v.data(), v.capacity() * sizeof(T));
}

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_LARGE_PAGES_H_
