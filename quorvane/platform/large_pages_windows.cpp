#include "quorvane/platform/large_pages.h"

namespace quorvane::platform {

// Windows gives large pages only to accounts holding the lock-pages right and
// only at allocation: nothing is asked here.
void prefer_large_pages(void*, size_t) {}

}  // namespace quorvane::platform
