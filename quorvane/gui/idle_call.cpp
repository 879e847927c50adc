/*
 * Folds repeated requests into one Tk idle callback by means of a pending flag.
 */
#include "quorvane/gui/idle_call.h"

#include <utility>

namespace quorvane::gui {

IdleCall::IdleCall(std::function<void()> action) : action_(std::move(action)) {}

IdleCall::~IdleCall() { cancel(); }

void IdleCall::schedule() {
  if (pending_) return;
  pending_ = true;
  Tcl_DoWhenIdle(&IdleCall::run, this);
}

void IdleCall::cancel() {
  if (!pending_) return;
  pending_ = false;
  Tcl_CancelIdleCall(&IdleCall::run, this);
}

void IdleCall::run(ClientData data) {
  auto* self = static_cast<IdleCall*>(data);
  // Cleared before the action runs, so the action may schedule the next call itself.
  self->pending_ = false;
  self->action_();
}

}  // namespace quorvane::gui
