/*
 * Lifts the root window in two timed steps that share one timer slot: the constructor arms the
 * first, which arms the second when it is done. Both run from the Tcl event loop, so nothing
 * happens until that loop turns.
 */
#include "quorvane/gui/bring_to_front.h"

#include <string>

#include "quorvane/errors.h"
#include "quorvane/gui/tcl_call.h"

namespace quorvane::gui {

namespace {

constexpr int kRaiseDelayMs = 120;
constexpr int kTopmostMs = 900;

}  // namespace

BringToFront::BringToFront(Tcl_Interp* interp) : interp_(interp) {
  timer_ = Tcl_CreateTimerHandler(kRaiseDelayMs, &BringToFront::raise, this);
}

BringToFront::~BringToFront() {
  if (timer_ != nullptr) Tcl_DeleteTimerHandler(timer_);
}

void BringToFront::raise(ClientData data) {
  auto* self = static_cast<BringToFront*>(data);
  // This timer has fired; clearing the token leaves the destructor nothing to delete.
  self->timer_ = nullptr;
  // Each step may fail on a window manager that refuses it; the window then
  // simply stays where it is.
  Tcl_Interp* interp = self->interp_;
  // Stays empty when the query fails, which skips only the deiconify step.
  std::string state;
  try {
    state = tcl_call(interp, {"wm", "state", "."});
  } catch (const Error&) {
  }
  if (state == "iconic") tcl_try_call(interp, {"wm", "deiconify", "."});
  tcl_try_call(interp, {"raise", "."});
  tcl_try_call(interp, {"wm", "attributes", ".", "-topmost", 1});
  tcl_try_call(interp, {"focus", "-force", "."});
  // The slot is free again here, as the two timers are never pending together.
  self->timer_ = Tcl_CreateTimerHandler(kTopmostMs, &BringToFront::end_topmost, self);
}

void BringToFront::end_topmost(ClientData data) {
  auto* self = static_cast<BringToFront*>(data);
  self->timer_ = nullptr;
  tcl_try_call(self->interp_, {"wm", "attributes", ".", "-topmost", 0});
}

}  // namespace quorvane::gui
