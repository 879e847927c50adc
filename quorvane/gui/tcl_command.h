// A Tcl command whose body is a C++ function, for Tk's bindings and widget
// commands to call back into the program.

#ifndef QUORVANE_GUI_TCL_COMMAND_H_
#define QUORVANE_GUI_TCL_COMMAND_H_

#include <tcl.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::gui {

// Receives the command's arguments (without the command name) and returns
// the Tcl completion code; it may set the interpreter's result. TCL_BREAK
// from a binding script stops the other bindings of the same event.
using TclHandler = std::function<int(const std::vector<std::string>& args)>;

// Registers `name` in `interp` for the life of the object. An exception that
// escapes `handler` becomes a Tcl error with its message, so it never
// crosses Tcl's C frames.
class TclCommand {
 public:
  TclCommand(Tcl_Interp* interp, std::string name, TclHandler handler);
  ~TclCommand();
  TclCommand(const TclCommand&) = delete;
  TclCommand& operator=(const TclCommand&) = delete;

  const std::string& name() const { return name_; }

 private:
  static int call(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);
  static void deleted(ClientData data);

  Tcl_Interp* interp_;
  std::string name_;
  TclHandler handler_;
  Tcl_Command token_ = nullptr;
};

// A global Tcl variable, such as the text variable of a label.
class TclVariable {
 public:
  TclVariable(Tcl_Interp* interp, std::string name, std::string_view initial);

  const std::string& name() const { return name_; }
  void set(std::string_view value) const;
  // The value, or "" when the variable does not exist.
  std::string get() const;

 private:
  Tcl_Interp* interp_;
  std::string name_;
};

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_TCL_COMMAND_H_
