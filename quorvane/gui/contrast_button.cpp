/*
 * Builds a button from a Tk label, whose look is changed by configure calls and whose events come
 * back through one Tcl command. The constructor creates the label, then the command, then the
 * bindings that call it with an event word. The handlers test enabled_ and drag_active_ before
 * acting, so those two flags decide whether an event has an effect. The colours and the normal
 * text are kept from construction, so each look can be restored without asking Tk.
 */
#include "quorvane/gui/contrast_button.h"

#include "quorvane/errors.h"

namespace quorvane::gui {

namespace {

constexpr const char* kFocusRingColour = "#7CB8FF";

}  // namespace

ContrastButton::ContrastButton(Tcl_Interp* interp, std::string path, ContrastButtonOptions options)
    : interp_(interp),
      path_(std::move(path)),
      command_(std::move(options.command)),
      normal_background_(std::move(options.background)),
      normal_foreground_(std::move(options.foreground)),
      hover_background_(std::move(options.hover_background)),
      disabled_background_(std::move(options.disabled_background)),
      disabled_foreground_(std::move(options.disabled_foreground)),
      normal_text_(std::move(options.text)),
      enabled_(options.enabled) {
  const std::string& background = enabled_ ? normal_background_ : disabled_background_;
  TclWords create = {"label",
                     path_,
                     "-text",
                     normal_text_,
                     "-relief",
                     "flat",
                     "-borderwidth",
                     0,
                     "-takefocus",
                     1,
                     "-highlightthickness",
                     2,
                     "-highlightcolor",
                     kFocusRingColour,
                     "-highlightbackground",
                     background,
                     "-cursor",
                     enabled_ ? "hand2" : "arrow",
                     "-background",
                     background,
                     "-foreground",
                     enabled_ ? normal_foreground_ : disabled_foreground_};
  // These follow the built-in options, so one that repeats a built-in option overrides it in Tk.
  for (const auto& [option, value] : options.label_options) {
    create.emplace_back(option);
    create.push_back(value);
  }
  // The label must exist before the bindings below can be attached to its path.
  tcl_call(interp_, create);

  // The path makes the command name unique to the widget: ".a.b" gives "::quorvane::button.a.b".
  // The handler captures `this`, so the object must stay at its address while the command exists.
  events_ = std::make_unique<TclCommand>(interp_, "::quorvane::button" + path_,
                                         [this](const std::vector<std::string>& args) {
                                           const std::string event = args.empty() ? "" : args[0];
                                           // Only this event returns early, with TCL_BREAK; hover
                                           // events end in TCL_OK, so other bindings for them
                                           // still run.
                                           if (event == "invoke") return _invoke();
                                           if (event == "enter") _enter();
                                           if (event == "leave") _leave();
                                           return TCL_OK;
                                         });
  const std::pair<const char*, const char*> bindings[] = {{"<Button-1>", "invoke"},
                                                          {"<Return>", "invoke"},
                                                          {"<space>", "invoke"},
                                                          {"<Enter>", "enter"},
                                                          {"<Leave>", "leave"}};
  for (const auto& [sequence, event] : bindings) {
    tcl_call(interp_, {"bind", path_, sequence, tcl_script({events_->name(), event})});
  }
}

int ContrastButton::_invoke() {
  if (enabled_) {
    tcl_call(interp_, {"focus", path_});
    if (command_) command_();
  }
  return TCL_BREAK;
}

// During a drag the pointer must not change the colours, since the drag look owns them until it
// ends.
void ContrastButton::_enter() {
  if (enabled_ && !drag_active_) show_background(hover_background_);
}

void ContrastButton::_leave() {
  if (enabled_ && !drag_active_) show_background(normal_background_);
}

// Tk's own state option is not touched: the bindings stay and still fire, and the handlers ignore
// them by testing enabled_.
void ContrastButton::set_enabled(bool enabled) {
  enabled_ = enabled;
  const std::string& background = enabled ? normal_background_ : disabled_background_;
  tcl_call(interp_, {path_, "configure", "-background", background, "-foreground",
                     enabled ? normal_foreground_ : disabled_foreground_, "-cursor",
                     enabled ? "hand2" : "arrow", "-highlightbackground", background});
}

void ContrastButton::set_drag_active(bool active, std::string_view active_text) {
  drag_active_ = active;
  // `active_text` counts only while active: (true, "") and (false, "Drop") both show the normal
  // text.
  const std::string text = active && !active_text.empty() ? std::string(active_text) : normal_text_;
  const std::string& background = active ? hover_background_ : normal_background_;
  tcl_call(interp_, {path_, "configure", "-text", text, "-background", background,
                     "-highlightbackground", background, "-foreground", normal_foreground_});
}

void ContrastButton::show_background(const std::string& colour) {
  tcl_call(interp_, {path_, "configure", "-background", colour, "-highlightbackground", colour});
}

}  // namespace quorvane::gui
