#include "quorvane/gui/app_main.h"

#include <tk.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "quorvane/gui/bring_to_front.h"
#include "quorvane/gui/quorvane_app.h"
#include "quorvane/gui/scan_job.h"
#include "quorvane/gui/tk_root.h"

namespace quorvane::gui {

int main(int /*argc*/, char** /*argv*/) {
  std::unique_ptr<TkRoot> root;
  try {
    root = std::make_unique<TkRoot>(/*drag_and_drop=*/true);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Quorvane工具无法打开窗口：%s\n", error.what());
    return 1;
  }
  bool scan_still_running = false;
  {
    QuorvaneApp app(root->interp());
    BringToFront front(root->interp());
    // The first scan finds its reader processes started and prepared.
    prepare_readers_for_next_scan();
    Tk_MainLoop();
    scan_still_running = app.threads_outstanding();
  }
  if (scan_still_running) {
    // The window was closed during a scan (or while a folder check or a
    // result opener still waits on the disk). The worker thread and the
    // reader threads it started still use the program's shared state (text tables,
    // the memory allocator's and the libraries' static data); ending the
    // process normally would destroy that state under them. End at once
    // instead, as closing the window promises; an export in progress leaves
    // a partly written output folder.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  root.reset();
  // Closes Tk's display connection and frees what Tcl and Tk keep for the
  // life of the process.
  Tcl_Finalize();
  return 0;
}

}  // namespace quorvane::gui
