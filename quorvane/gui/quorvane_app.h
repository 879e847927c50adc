// QuorvaneApp: the window controller. It builds the one window inside the
// toolkit's root (look, widget tree, scrollable page), lets the user choose
// or drop the folder to audit, runs the scan job on a worker thread with
// live progress, shows the summary line and opens the three results.
//
// Everything here runs on the window thread, and none of it touches the file
// system: a folder on a dead or slow share could block any such call for
// seconds or for ever. Chosen folders are checked on short-lived background
// threads (FolderChecks), the folder is checked again at Start on the
// worker, and a result's file is tested and opened on a thread of its own.
// The worker shares nothing with the window but its message queue; a 100 ms
// pump drains that queue and takes the answers of the folder checks.

#ifndef QUORVANE_GUI_QUORVANE_APP_H_
#define QUORVANE_GUI_QUORVANE_APP_H_

#include <tcl.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorvane/gui/contrast_button.h"
#include "quorvane/gui/detached_tasks.h"
#include "quorvane/gui/folder_check.h"
#include "quorvane/gui/folder_checks.h"
#include "quorvane/gui/idle_call.h"
#include "quorvane/gui/scan_job.h"
#include "quorvane/gui/scan_messages.h"
#include "quorvane/gui/tcl_call.h"
#include "quorvane/gui/tcl_command.h"
#include "quorvane/platform/drop_target.h"

namespace quorvane::gui {

class QuorvaneApp {
 public:
  // Widget paths.
  static constexpr const char* kShell = ".shell";
  static constexpr const char* kPageCanvas = ".shell.page_canvas";
  static constexpr const char* kScrollbar = ".shell.scrollbar";
  static constexpr const char* kPage = ".shell.page_canvas.page";
  static constexpr const char* kInputCard = ".shell.page_canvas.page.input_card";
  static constexpr const char* kChooseButton = ".shell.page_canvas.page.input_card.choose_button";
  static constexpr const char* kPathLabel = ".shell.page_canvas.page.input_card.path_frame.path";
  static constexpr const char* kFolderHint = ".shell.page_canvas.page.input_card.folder_hint";
  static constexpr const char* kCompanyEntry = ".shell.page_canvas.page.input_card.company_entry";
  static constexpr const char* kStartButton = ".shell.page_canvas.page.input_card.start_button";
  static constexpr const char* kProgressCard = ".shell.page_canvas.page.progress_card";
  static constexpr const char* kStatusLabel = ".shell.page_canvas.page.progress_card.status";
  static constexpr const char* kProgress = ".shell.page_canvas.page.progress_card.progress";
  static constexpr const char* kProgressPercentLabel =
      ".shell.page_canvas.page.progress_card.percent";
  static constexpr const char* kProgressHintLabel = ".shell.page_canvas.page.progress_card.hint";
  static constexpr const char* kSummaryLabel = ".shell.page_canvas.page.progress_card.summary";
  static constexpr const char* kActionFrame = ".shell.page_canvas.page.progress_card.actions";
  static constexpr const char* kReportButton =
      ".shell.page_canvas.page.progress_card.actions.buttons.report";
  static constexpr const char* kRectificationButton =
      ".shell.page_canvas.page.progress_card.actions.buttons.rectification";
  static constexpr const char* kInventoryButton =
      ".shell.page_canvas.page.progress_card.actions.buttons.inventory";
  static constexpr const char* kBrandBar = ".shell.page_canvas.page.brand_bar";

  // The text variables bound to the widgets.
  static constexpr const char* kFolderVariable = "::quorvane::folder";
  static constexpr const char* kCompanyVariable = "::quorvane::company";
  static constexpr const char* kStatusVariable = "::quorvane::status";
  static constexpr const char* kProgressTextVariable = "::quorvane::progress_text";
  static constexpr const char* kProgressPercentVariable = "::quorvane::progress_percent";
  static constexpr const char* kResultSummaryVariable = "::quorvane::result_summary";

  struct Options {
    // The body of the worker thread; tests put a job of their own here.
    ScanJob scan_job = run_scan;
    // The test whether a chosen folder exists, used off the window thread
    // for every choice, at Start and after a scan; tests put a slow or
    // blocking one here.
    FolderCheck folder_check = check_folder;
  };

  // Builds the window inside the root window of `root` (an interpreter with
  // Tk loaded; drop support when tkdnd is loaded in it) and schedules the
  // first message pump 100 ms later.
  explicit QuorvaneApp(Tcl_Interp* root);
  QuorvaneApp(Tcl_Interp* root, Options options);
  // Stops the pump and removes the window's commands. Background threads
  // still running (the worker, folder checks, result openers) are left to run
  // on their own; they only touch state they share with no widget.
  ~QuorvaneApp();
  QuorvaneApp(const QuorvaneApp&) = delete;
  QuorvaneApp& operator=(const QuorvaneApp&) = delete;

  // Command of the folder button: the system's folder dialog. Tk's own
  // dialog (X11) opens on the selected folder, or the home folder before
  // the first choice, listed as it is now.
  void choose_folder();
  // Starts the check of `selected` off the window thread and returns at once.
  // When the answer arrives (through the message pump) and no newer choice
  // was made meanwhile, the previous scan's summary and result buttons are
  // hidden and its result forgotten, whatever the answer; then an existing
  // folder is accepted (shown resolved, Start enabled), anything else shows
  // a warning box and keeps the selection. An empty path is refused at once.
  void set_selected_folder(const std::string& selected);
  // Drop handlers of the folder button; each answers the drop action "copy".
  // While the button is disabled (a scan runs) they change nothing. A drop
  // selects its first path (or shows the warning box) and ends the drag look
  // once the window is next idle, after the drag source has finished.
  std::string handle_drop(const std::string& data);
  // As handle_drop, for paths the system's drag and drop handed over.
  void handle_dropped_paths(const std::vector<std::string>& paths);
  std::string handle_drag_enter();
  std::string handle_drag_leave();

  // Command of the start button: disables the inputs and starts the worker
  // thread, which checks the folder again first. When the folder passed,
  // the window forgets the previous result and shows the progress controls;
  // when it is gone, the inputs come back and an error box says so.
  void start_scan();
  // Commands of the three result buttons; each does nothing when its file is
  // unknown or no longer exists. The file is tested and opened on a thread
  // of its own; a click while kMaxOpeners openers still wait does nothing.
  void open_report();
  void open_rectification();
  void open_inventory();

  bool drag_enabled() const { return drag_enabled_; }
  // True from Start until the worker thread has finished its job.
  bool scan_running() const;
  // True while any thread this window started (worker, folder checks,
  // result openers) has not yet returned, stuck ones included.
  bool threads_outstanding() const;
  const std::optional<std::filesystem::path>& output_folder() const { return output_folder_; }
  const std::optional<std::filesystem::path>& report_path() const { return report_path_; }
  const std::optional<std::filesystem::path>& rectification_path() const {
    return rectification_path_;
  }
  const std::optional<std::filesystem::path>& inventory_path() const { return inventory_path_; }

  // Called on the window thread after every run of the message pump; used
  // to measure how regularly the pump runs while a scan keeps the cores busy.
  void set_pump_listener(std::function<void()> listener) { pump_listener_ = std::move(listener); }

 private:
  void _configure_styles();
  // The application icon on the root and every later top-level window.
  void set_window_icon();
  void _build_ui();
  TclWord font(int size, bool bold) const;
  // Makes the folder button (and, for tkdnd 2.6, the window's shell) a
  // tkdnd target for dropped files.
  void register_drop_targets();
  // Makes the window a target of the system's own drag and drop where the
  // toolkit has none; true when it is.
  bool register_native_drop_target();
  // Whether a drag at screen point (x, y) is over the enabled folder button;
  // gives the button its drag look as the drag enters it and leaves it.
  bool drag_over_button(int x, int y);
  // Notes whether a drag is over the folder button, and gives the button its
  // drag look, or takes it away, when that changes.
  void set_drag_over_button(bool over);
  void add_command(const std::string& name, std::function<int(const std::vector<std::string>&)>);

  // The scrollable page.
  void _on_mousewheel(int delta);
  void _on_page_configure();
  void _on_canvas_configure();
  void _update_scrollbar_visibility();
  // Scrolls the page the least that shows all of widget `path` (its top
  // when it is taller than the view), once the page's layout is settled.
  void _scroll_into_view(const std::string& path);
  // Scrolls reveal_target_ into view; run when idle after a scan ends.
  void _reveal();
  // Selects the folder of the last drop, once the drop has ended.
  void _take_drop();
  // Gives the page item the canvas's width and the larger of the canvas's
  // height and the page's requested height.
  void fit_page_item();

  // The scan job.
  void _process_messages();
  void handle_message(ScanMessage& message);
  // Applies the answer of the newest folder check, if one has arrived.
  void _take_folder_answer();
  // Forgets the result paths and hides the summary and the result buttons.
  void _forget_result();
  // Returns the progress card to its look at rest after a folder choice:
  // no result, no progress bar, the status of the selection and the hint.
  void _clear_results();
  // The resets of Start once the worker found the folder: forgets the
  // previous result and shows the progress controls at 0.
  void _begin_scan();
  void _show_complete(ScanComplete& complete);
  void _show_error(const std::string& message);
  void _set_running(bool running);
  // Leaves the running state after the job's last message.
  void _end_scan();
  void _set_progress(int value);
  void _set_progress_controls_visible(bool visible);
  void _resize_window(int desired_height);
  // Opens `path` on a thread of its own when it is known and the file exists.
  void open_result(const std::optional<std::filesystem::path>& path, bool in_browser);

  void show_box(const char* icon, const std::string& message);

  static void pump_timer(ClientData data);
  // Runs `step` from a timer or idle callback: a failure becomes a Tcl
  // background error instead of crossing Tcl's C frames.
  void run_callback(const std::function<void()>& step);

  Tcl_Interp* interp_;
  Options options_;
  FolderChecks folder_checks_;
  // At most this many result openers may wait on the disk at one time.
  static constexpr size_t kMaxOpeners = 4;
  DetachedTasks openers_{kMaxOpeners};
  bool tkdnd_ = false;         // tkdnd is loaded: drops come through it
  bool drag_enabled_ = false;  // drops come through tkdnd or the system's drag and drop
  std::string font_family_;
  std::vector<std::unique_ptr<TclCommand>> commands_;

  TclVariable folder_;
  TclVariable company_;
  TclVariable status_;
  TclVariable progress_text_;
  TclVariable progress_percent_;
  TclVariable result_summary_;
  bool has_selection_ = false;
  // The selection was last found to be an existing folder: the start button
  // may be enabled whenever no scan runs.
  bool start_allowed_ = false;
  bool drag_over_button_ = false;              // a drag over the shell is over the button
  std::optional<std::string> dropped_folder_;  // taken when idle

  std::unique_ptr<ContrastButton> choose_button_;
  std::unique_ptr<ContrastButton> start_button_;
  std::unique_ptr<ContrastButton> report_button_;
  std::unique_ptr<ContrastButton> rectification_button_;
  std::unique_ptr<ContrastButton> inventory_button_;
  std::string page_window_;  // the canvas item that holds the page

  // The queue of the newest scan; each Start makes a new one, so a worker
  // that outlives its scan never reaches the next.
  std::shared_ptr<MessageQueue> messages_ = std::make_shared<MessageQueue>();
  // Worker threads are detached daemons; the limit only guards against an
  // unbounded pile of workers stuck in their last check of the folder.
  DetachedTasks workers_{16};
  std::shared_ptr<std::atomic<bool>> worker_finished_;
  std::string scanned_folder_;  // the text of `folder` at the last Start
  bool running_ = false;
  std::optional<std::filesystem::path> output_folder_;
  std::optional<std::filesystem::path> report_path_;
  std::optional<std::filesystem::path> rectification_path_;
  std::optional<std::filesystem::path> inventory_path_;

  Tcl_TimerToken pump_timer_ = nullptr;
  // Work coalesced until the window is idle.
  IdleCall scrollbar_check_;
  IdleCall result_resize_;
  IdleCall drop_;
  IdleCall reveal_;
  std::string reveal_target_;  // the widget reveal_ scrolls into view
  std::function<void()> pump_listener_;
  // Last, so it is revoked first: its handlers use the window.
  std::unique_ptr<platform::DropTarget> native_drop_;
};

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_QUORVANE_APP_H_
