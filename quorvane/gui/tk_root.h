// The toolkit's root window: a Tcl interpreter with Tk loaded, and tkdnd
// when it is installed.

#ifndef QUORVANE_GUI_TK_ROOT_H_
#define QUORVANE_GUI_TK_ROOT_H_

#include <tcl.h>

namespace quorvane::gui {

class TkRoot {
 public:
  // Creates an interpreter with Tk and its root window "." on the display
  // the environment names. Tcl reads and writes file names as UTF-8 on
  // POSIX systems, as the rest of the program does, whatever the locale.
  // With `drag_and_drop`, also loads tkdnd with "package require" when it can
  // be loaded; without it, or when it cannot, the window has no drop
  // support. Throws Error with Tcl's message when Tk cannot start (no
  // display).
  explicit TkRoot(bool drag_and_drop = true);
  // Destroys the root window if it is still there, then the interpreter.
  ~TkRoot();
  TkRoot(const TkRoot&) = delete;
  TkRoot& operator=(const TkRoot&) = delete;

  Tcl_Interp* interp() const { return interp_; }

 private:
  Tcl_Interp* interp_;
};

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_TK_ROOT_H_
