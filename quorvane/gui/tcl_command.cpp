/*
 * Exposes C++ functions and global variables to a Tcl interpreter. Creating a TclCommand registers
 * `call` with the object's own address as client data; when a script runs the command, `call`
 * turns the arguments into strings and passes them to the handler. Removal can start from either
 * side, and `token_` records whether the command still exists. TclVariable holds just the
 * interpreter and a name, so its value stays in Tcl.
 */
#include "quorvane/gui/tcl_command.h"

#include <exception>
#include <utility>

namespace quorvane::gui {

TclCommand::TclCommand(Tcl_Interp* interp, std::string name, TclHandler handler)
    : interp_(interp), name_(std::move(name)), handler_(std::move(handler)) {
  // Tcl keeps `this`, so the object must stay at this address while the command exists.
  token_ =
      Tcl_CreateObjCommand(interp_, name_.c_str(), &TclCommand::call, this, &TclCommand::deleted);
}

TclCommand::~TclCommand() {
  // The interpreter may have removed the command already (it is being
  // deleted, or a script deleted the command); `deleted` then cleared the
  // token.
  if (token_ != nullptr && Tcl_InterpDeleted(interp_) == 0) {
    Tcl_DeleteCommandFromToken(interp_, token_);
  }
}

int TclCommand::call(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  auto* self = static_cast<TclCommand*>(data);
  std::vector<std::string> args;
  args.reserve(objc > 1 ? static_cast<size_t>(objc - 1) : 0);
  // Starts at 1 because objv[0] is the command's own name.
  for (int i = 1; i < objc; ++i) args.emplace_back(Tcl_GetString(objv[i]));
  try {
    return self->handler_(args);
  } catch (const std::exception& error) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(error.what(), -1));
  } catch (...) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("unknown failure", -1));
  }
  return TCL_ERROR;
}

void TclCommand::deleted(ClientData data) { static_cast<TclCommand*>(data)->token_ = nullptr; }

TclVariable::TclVariable(Tcl_Interp* interp, std::string name, std::string_view initial)
    : interp_(interp), name_(std::move(name)) {
  set(initial);
}

void TclVariable::set(std::string_view value) const {
  Tcl_SetVar2Ex(interp_, name_.c_str(), nullptr,
                Tcl_NewStringObj(value.data(), static_cast<int>(value.size())), TCL_GLOBAL_ONLY);
}

std::string TclVariable::get() const {
  const char* value = Tcl_GetVar2(interp_, name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
  return value != nullptr ? value : "";
}

}  // namespace quorvane::gui
