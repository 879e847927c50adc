/*
 * Wraps C++ values as reference-counted Tcl values, runs them as one command and copies the
 * outcome out as text, a list or an exception. The outcome passes through the interpreter's single
 * result, so it must be read before another command runs there. A TclWords list keeps its values
 * referenced throughout the evaluation.
 */
#include "quorvane/gui/tcl_call.h"

#include "quorvane/errors.h"

namespace quorvane::gui {

namespace {

// A new Tcl value has a count of zero; this reference is the one the destructor gives back.
Tcl_Obj* held(Tcl_Obj* value) {
  Tcl_IncrRefCount(value);
  return value;
}

// The length is passed along, so `text` needs no terminating NUL.
Tcl_Obj* new_text(std::string_view text) {
  return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
}

// Runs `words`; the command's result stays in the interpreter.
int evaluate(Tcl_Interp* interp, const TclWords& words) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  for (const TclWord& word : words) objv.push_back(word.get());
  return Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
}

[[noreturn]] void throw_tcl_error(Tcl_Interp* interp, const TclWords& words) {
  std::string command = words.empty() ? "" : Tcl_GetString(words.front().get());
  throw Error("Tcl " + command + ": " + Tcl_GetStringResult(interp));
}

}  // namespace

TclWord::TclWord(std::string_view text) : value_(held(new_text(text))) {}
TclWord::TclWord(const char* text) : value_(held(new_text(text))) {}
TclWord::TclWord(const std::string& text) : value_(held(new_text(text))) {}
TclWord::TclWord(int value) : value_(held(Tcl_NewIntObj(value))) {}
// Adds a reference of its own; one the caller already holds stays the caller's to release.
TclWord::TclWord(Tcl_Obj* value) : value_(held(value)) {}
TclWord::TclWord(const TclWord& other) : value_(held(other.value_)) {}

TclWord& TclWord::operator=(const TclWord& other) {
  if (this == &other) return *this;
  Tcl_Obj* previous = value_;
  value_ = held(other.value_);
  Tcl_DecrRefCount(previous);
  return *this;
}

TclWord::~TclWord() { Tcl_DecrRefCount(value_); }

TclWord tcl_list(const TclWords& words) {
  Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
  // Appending requires an unshared list, so TclWord takes its reference only after the list is
  // filled.
  for (const TclWord& word : words) Tcl_ListObjAppendElement(nullptr, list, word.get());
  return TclWord(list);
}

std::string tcl_call(Tcl_Interp* interp, const TclWords& words) {
  if (evaluate(interp, words) != TCL_OK) throw_tcl_error(interp, words);
  return Tcl_GetStringResult(interp);
}

bool tcl_try_call(Tcl_Interp* interp, const TclWords& words) {
  const bool ok = evaluate(interp, words) == TCL_OK;
  // Drops the result of a success as well as the error text.
  Tcl_ResetResult(interp);
  return ok;
}

std::vector<std::string> tcl_call_list(Tcl_Interp* interp, const TclWords& words) {
  if (evaluate(interp, words) != TCL_OK) throw_tcl_error(interp, words);
  // The element array belongs to this value, so holding it keeps the pointers valid during the
  // copy.
  TclWord result(Tcl_GetObjResult(interp));
  int count = 0;
  Tcl_Obj** elements = nullptr;
  if (Tcl_ListObjGetElements(interp, result.get(), &count, &elements) != TCL_OK) {
    throw_tcl_error(interp, words);
  }
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.emplace_back(Tcl_GetString(elements[i]));
  return out;
}

std::string tcl_script(const TclWords& words) { return Tcl_GetString(tcl_list(words).get()); }

}  // namespace quorvane::gui
