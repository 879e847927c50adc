// A window's own drop target for files dragged from other programs, where
// the system offers one the toolkit does not (OLE drag and drop on
// Windows). Elsewhere there is none, and the window relies on the toolkit's
// drop support, when it has one.

#ifndef QUORVANE_PLATFORM_DROP_TARGET_H_
#define QUORVANE_PLATFORM_DROP_TARGET_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvane::platform {

// What the window does with a drag of files. Every call comes on the thread
// that registered the target, from its message loop. Points are in screen
// pixels.
struct DropHandlers {
  // Whether files dropped at (x, y) would be taken: the drag then shows as
  // a copy. Called as the drag enters the window and as it moves.
  std::function<bool(int x, int y)> over;
  // The drag left the window, or was given up, without a drop.
  std::function<void()> leave;
  // Files dropped at (x, y), in UTF-8, in the order the source gave them.
  // Returns whether they were taken.
  std::function<bool(int x, int y, const std::vector<std::string>& paths)> drop;
};

class DropTarget {
 public:
  // Makes the top-level window `window` (a native window handle) a target
  // for files dragged onto it or any window inside it, until the returned
  // object goes. Nullptr where the system offers no such target, or when
  // the window cannot be registered. Drags that carry no files are refused
  // without calling the handlers.
  static std::unique_ptr<DropTarget> register_window(uintptr_t window,
                                                     const DropHandlers& handlers);

  virtual ~DropTarget() = default;
};

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_DROP_TARGET_H_
