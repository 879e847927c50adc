// ContrastButton: the window's one kind of button. A classic Tk label that
// draws its own colours (dark with white text on every platform) and reacts
// to the mouse and the keyboard like a button. It can be switched off, and
// has a third look for while a folder is dragged over it.

#ifndef QUORVANE_GUI_CONTRAST_BUTTON_H_
#define QUORVANE_GUI_CONTRAST_BUTTON_H_

#include <tcl.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvane/gui/tcl_call.h"
#include "quorvane/gui/tcl_command.h"

namespace quorvane::gui {

struct ContrastButtonOptions {
  std::string text;               // the label text, also kept as the normal text
  std::function<void()> command;  // the action, called without arguments
  std::string background = "#102A43";
  std::string foreground = "#FFFFFF";
  std::string hover_background = "#0B66D6";  // pointer over it, or a drag over it
  std::string disabled_background = "#64748B";
  std::string disabled_foreground = "#FFFFFF";
  bool enabled = true;
  // Further label options passed on unchanged, such as {"-font", ...},
  // {"-height", 3}, {"-padx", 30}.
  std::vector<std::pair<std::string, TclWord>> label_options;
};

class ContrastButton {
 public:
  // Creates the label `path` (whose parent must exist) and its bindings:
  // <Button-1>, <Return> and <space> invoke it, <Enter> and <Leave> switch
  // the hover colour.
  ContrastButton(Tcl_Interp* interp, std::string path, ContrastButtonOptions options);
  ContrastButton(const ContrastButton&) = delete;
  ContrastButton& operator=(const ContrastButton&) = delete;

  const std::string& path() const { return path_; }
  bool enabled() const { return enabled_; }
  bool drag_active() const { return drag_active_; }

  // Switches the button on or off: background, text colour, cursor and ring
  // background follow; the text and the drag look are left as they are.
  void set_enabled(bool enabled);

  // Shows or ends the drag look: the hover background, the normal text
  // colour and `active_text` when it is given and not empty, else the normal
  // text. Callers use it only while the button is enabled.
  void set_drag_active(bool active, std::string_view active_text = {});

 private:
  // When enabled: take the keyboard focus, then run the command. Answers
  // TCL_BREAK in every case, so no other binding handles the same event.
  int _invoke();
  void _enter();
  void _leave();
  // Sets the background and the focus ring's background together, so the
  // ring is invisible while the button has no focus.
  void show_background(const std::string& colour);

  Tcl_Interp* interp_;
  std::string path_;
  std::function<void()> command_;
  std::string normal_background_;
  std::string normal_foreground_;
  std::string hover_background_;
  std::string disabled_background_;
  std::string disabled_foreground_;
  std::string normal_text_;
  bool enabled_;
  bool drag_active_ = false;
  std::unique_ptr<TclCommand> events_;
};

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_CONTRAST_BUTTON_H_
