// Bringing the new window to the front once it is on the screen.

#ifndef QUORVANE_GUI_BRING_TO_FRONT_H_
#define QUORVANE_GUI_BRING_TO_FRONT_H_

#include <tcl.h>

namespace quorvane::gui {

// 120 ms after construction, shows the root window if it is iconified,
// raises it, makes it stay on top and forces the keyboard focus to it; 900 ms
// after that, switches staying on top off again. Destroying the object
// cancels what has not happened yet.
class BringToFront {
 public:
  explicit BringToFront(Tcl_Interp* interp);
  ~BringToFront();
  BringToFront(const BringToFront&) = delete;
  BringToFront& operator=(const BringToFront&) = delete;

 private:
  static void raise(ClientData data);
  static void end_topmost(ClientData data);

  Tcl_Interp* interp_;
  Tcl_TimerToken timer_ = nullptr;
};

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_BRING_TO_FRONT_H_
