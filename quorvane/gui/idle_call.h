// A call that runs once when Tk is next idle, however often it is asked for
// before then: the window coalesces resizes, scroll-bar checks and drops
// this way.

#ifndef QUORVANE_GUI_IDLE_CALL_H_
#define QUORVANE_GUI_IDLE_CALL_H_

#include <tcl.h>

#include <functional>

namespace quorvane::gui {

class IdleCall {
 public:
  explicit IdleCall(std::function<void()> action);
  // Cancels a call still pending.
  ~IdleCall();
  IdleCall(const IdleCall&) = delete;
  IdleCall& operator=(const IdleCall&) = delete;

  // Asks for the call; does nothing when it is already pending.
  void schedule();
  // Withdraws a pending call.
  void cancel();

 private:
  static void run(ClientData data);

  std::function<void()> action_;
  bool pending_ = false;
};

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_IDLE_CALL_H_
