#include "quorvane/platform/drop_target.h"

namespace quorvane::platform {

// X11 and macOS windows take drops through the toolkit (tkdnd).
std::unique_ptr<DropTarget> DropTarget::register_window(uintptr_t, const DropHandlers&) {
  return nullptr;
}

}  // namespace quorvane::platform
