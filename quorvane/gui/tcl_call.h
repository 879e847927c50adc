// Calling Tcl and Tk from C++ without ever building a script out of text:
// every command is a list of words handed to Tcl_EvalObjv, so a path, a
// company name or a dropped text is always one word and never parsed.

#ifndef QUORVANE_GUI_TCL_CALL_H_
#define QUORVANE_GUI_TCL_CALL_H_

#include <tcl.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::gui {

// One word of a command: a text, a whole number or a ready Tcl value (such
// as a list made by tcl_list). Holds a reference to its value.
class TclWord {
 public:
  TclWord(std::string_view text);    // NOLINT(google-explicit-constructor)
  TclWord(const char* text);         // NOLINT(google-explicit-constructor)
  TclWord(const std::string& text);  // NOLINT(google-explicit-constructor)
  TclWord(int value);                // NOLINT(google-explicit-constructor)
  TclWord(Tcl_Obj* value);           // NOLINT(google-explicit-constructor)
  TclWord(const TclWord& other);
  TclWord& operator=(const TclWord& other);
  ~TclWord();

  Tcl_Obj* get() const { return value_; }

 private:
  Tcl_Obj* value_;
};

using TclWords = std::vector<TclWord>;

// A Tcl list of `words`, such as a font description {family 12 bold}.
TclWord tcl_list(const TclWords& words);

// Runs the command made of `words` at global level and returns its result
// as text. Throws Error with Tcl's message when the command fails.
std::string tcl_call(Tcl_Interp* interp, const TclWords& words);

// As tcl_call, but answers false instead of throwing.
bool tcl_try_call(Tcl_Interp* interp, const TclWords& words);

// The elements of the list that the command made of `words` returns.
std::vector<std::string> tcl_call_list(Tcl_Interp* interp, const TclWords& words);

// The text of a script that runs the command made of `words`, for the places
// that take a script (bindings, -command options). The text is the Tcl list
// of the words, so each word stays one word however it is spelt; Tk's "%"
// substitutions still apply to it in bindings.
std::string tcl_script(const TclWords& words);

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_TCL_CALL_H_
