#include "quorvane/platform/memory_reuse.h"

namespace quorvane::platform {

// The Windows heap keeps freed blocks for reuse by itself and has no setting
// that would change this.
void keep_freed_memory_for_reuse() {}

}  // namespace quorvane::platform
