#include "quorvane/gui/tk_root.h"

#include <tk.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "quorvane/errors.h"
#include "quorvane/gui/tcl_call.h"
#include "quorvane/platform/executable_path.h"
#include "quorvane/platform/platform.h"

namespace quorvane::gui {

TkRoot::TkRoot(bool drag_and_drop) {
  static std::once_flag located;
  std::call_once(located, [] {
    const std::string executable = platform::executable_path().string();
    Tcl_FindExecutable(executable.empty() ? nullptr : executable.c_str());
  });
  interp_ = Tcl_CreateInterp();
#ifndef _WIN32
  Tcl_SetSystemEncoding(interp_, "utf-8");
#endif
  // Tk names the application and its window class ("Quorvane", which task
  // bars and window managers go by) after argv0.
  Tcl_SetVar2(interp_, "argv0", nullptr, "quorvane", TCL_GLOBAL_ONLY);
  // The packaged program carries Tcl's script library in lib/tcl8.6 beside
  // it, where Tcl does not look by itself; Tk's library is found next to it.
  const std::filesystem::path executable = platform::executable_path();
  if (!executable.empty()) {
    const std::filesystem::path library = executable.parent_path() / "lib" / "tcl8.6";
    std::error_code error;
    if (std::filesystem::is_regular_file(library / "init.tcl", error)) {
      Tcl_SetVar2(interp_, "tcl_library", nullptr, platform::path_to_utf8(library).c_str(),
                  TCL_GLOBAL_ONLY);
    }
  }
  if (Tcl_Init(interp_) != TCL_OK || Tk_Init(interp_) != TCL_OK) {
    const std::string message = Tcl_GetStringResult(interp_);
    Tcl_DeleteInterp(interp_);
    throw Error(message);
  }
  if (drag_and_drop) tcl_try_call(interp_, {"package", "require", "tkdnd"});
}

TkRoot::~TkRoot() {
  if (Tk_MainWindow(interp_) != nullptr) tcl_try_call(interp_, {"destroy", "."});
  Tcl_DeleteInterp(interp_);
}

}  // namespace quorvane::gui
