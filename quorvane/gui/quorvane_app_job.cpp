// The scan job's side of the window controller: Start, the worker thread,
// the message pump, the finished and failed states and the result buttons.

#include <algorithm>
#include <system_error>
#include <utility>
#include <variant>

#include "quorvane/gui/open_path.h"
#include "quorvane/gui/quorvane_app.h"
#include "quorvane/gui/window_constants.h"
#include "quorvane/platform/platform.h"
#include "quorvane/platform/thread_priority.h"

namespace quorvane::gui {

namespace {

namespace fs = std::filesystem;

constexpr int kPumpIntervalMs = 100;

// The body of a worker thread: checks the folder named by `folder_text`
// (it may have vanished since it was chosen, and the check may block on a
// dead share, so it is made here rather than on the window thread), runs
// the job, and afterwards tells whether the folder still exists.
void run_worker(const ScanJob& job, const FolderCheck& check, MessageQueue& messages,
                std::atomic<bool>& finished, const std::string& folder_text,
                const std::string& company_name) {
  platform::lower_background_thread_priority();
  const fs::path source = platform::utf8_to_path(folder_text);
  if (!check(source)) {
    finished.store(true);
    messages.put(ScanRefused{});
    return;
  }
  messages.put(ScanStarted{});
  try {
    job(source, company_name, messages);
  } catch (...) {
    messages.put(ScanFailure{"未知错误"});
  }
  finished.store(true);
  messages.put(FolderRechecked{folder_text, check(source).has_value()});
}

// Opens `path` when it exists; runs off the window thread.
void open_existing(const fs::path& path, bool in_browser) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return;
  if (in_browser) {
    open_in_browser(path);
  } else {
    open_path(path);
  }
}

}  // namespace

bool QuorvaneApp::scan_running() const { return worker_finished_ && !worker_finished_->load(); }

bool QuorvaneApp::threads_outstanding() const {
  return workers_.running() > 0 || folder_checks_.unanswered() > 0 || openers_.running() > 0;
}

void QuorvaneApp::start_scan() {
  if (running_) return;
  if (!has_selection_) {
    show_box("error", "请选择一个有效的资料文件夹。");
    return;
  }
  // A choice still being checked is dropped: Start scans the folder shown.
  folder_checks_.forget();
  _set_running(true);
  scanned_folder_ = folder_.get();
  const std::string company_name = company_.get();

  messages_ = std::make_shared<MessageQueue>();
  worker_finished_ = std::make_shared<std::atomic<bool>>(false);
  const bool started = workers_.try_run(
      [job = options_.scan_job, check = options_.folder_check, messages = messages_,
       finished = worker_finished_, folder = scanned_folder_,
       company_name] { run_worker(job, check, *messages, *finished, folder, company_name); });
  if (!started) {
    worker_finished_->store(true);
    _show_error(std::make_error_code(std::errc::resource_unavailable_try_again).message());
  }
}

void QuorvaneApp::_forget_result() {
  output_folder_.reset();
  report_path_.reset();
  rectification_path_.reset();
  inventory_path_.reset();
  result_summary_.set("");
  tcl_call(interp_, {"pack", "forget", kSummaryLabel, kActionFrame});
}

void QuorvaneApp::_clear_results() {
  _forget_result();
  reveal_.cancel();
  _set_progress_controls_visible(false);
  _set_progress(0);
  status_.set(has_selection_ ? kFolderChosenStatus : kNoFolderStatus);
  progress_text_.set(kPrivacyHint);
}

void QuorvaneApp::_begin_scan() {
  _forget_result();
  _set_progress_controls_visible(true);
  _resize_window(COMPACT_HEIGHT);
  _set_progress(0);
}

void QuorvaneApp::pump_timer(ClientData data) {
  auto* self = static_cast<QuorvaneApp*>(data);
  self->pump_timer_ = nullptr;
  self->run_callback([self] { self->_process_messages(); });
  if (self->pump_listener_) self->pump_listener_();
  self->pump_timer_ = Tcl_CreateTimerHandler(kPumpIntervalMs, &QuorvaneApp::pump_timer, self);
}

void QuorvaneApp::_process_messages() {
  // The queue is held while its messages are handled: a box shown by one of
  // them runs the event loop, and a Start from there replaces messages_.
  const std::shared_ptr<MessageQueue> messages = messages_;
  while (std::optional<ScanMessage> message = messages->try_take()) handle_message(*message);
  _take_folder_answer();
}

void QuorvaneApp::handle_message(ScanMessage& message) {
  if (std::holds_alternative<ScanStarted>(message)) {
    _begin_scan();
  } else if (std::holds_alternative<ScanRefused>(message)) {
    _set_running(false);
    show_box("error", "请选择一个有效的资料文件夹。");
  } else if (auto* rechecked = std::get_if<FolderRechecked>(&message)) {
    if (has_selection_ && folder_.get() == rechecked->folder) {
      start_allowed_ = rechecked->exists;
      start_button_->set_enabled(!running_ && start_allowed_);
    }
  } else if (auto* progress = std::get_if<ScanProgress>(&message)) {
    status_.set(progress->phase);
    _set_progress(progress->percent);
    progress_text_.set("请保持窗口开启，个别文件无法读取不会中断整个体检。");
  } else if (auto* complete = std::get_if<ScanComplete>(&message)) {
    _show_complete(*complete);
  } else if (auto* failure = std::get_if<ScanFailure>(&message)) {
    _show_error(failure->message);
  }
}

void QuorvaneApp::_show_complete(ScanComplete& complete) {
  output_folder_ = std::move(complete.output_folder);
  report_path_ = std::move(complete.report);
  rectification_path_ = std::move(complete.rectification);
  inventory_path_ = std::move(complete.inventory);
  status_.set("体检完成");
  _set_progress(100);
  progress_text_.set("报告和清单已保存在原资料文件夹的上一级目录。");
  result_summary_.set(result_summary(complete.counts));
  _set_progress_controls_visible(false);
  tcl_call(interp_, {"pack", kSummaryLabel, "-fill", "x", "-pady", tcl_list({12, 8})});
  tcl_call(interp_, {"pack", kActionFrame, "-fill", "x", "-pady", tcl_list({12, 0})});
  result_resize_.schedule();
  // The result buttons lie at the end of the page, below the fold on a
  // laptop screen; they are scrolled into view once the page is arranged.
  reveal_target_ = kActionFrame;
  reveal_.schedule();
  _end_scan();
}

void QuorvaneApp::_show_error(const std::string& message) {
  status_.set("体检未完成");
  _set_progress(0);
  progress_text_.set("请检查文件夹是否可以访问，然后重新尝试。");
  _end_scan();
  // The card that says so is scrolled into view behind the error box.
  reveal_target_ = kProgressCard;
  reveal_.schedule();
  show_box("error", "体检过程中遇到问题：\n" + message);
}

void QuorvaneApp::_reveal() {
  if (!reveal_target_.empty()) _scroll_into_view(reveal_target_);
}

void QuorvaneApp::_set_running(bool running) {
  running_ = running;
  choose_button_->set_enabled(!running);
  tcl_call(interp_, {kCompanyEntry, "state", running ? "disabled" : "!disabled"});
  start_button_->set_enabled(!running && start_allowed_);
}

void QuorvaneApp::_end_scan() {
  // Whether the scanned folder still exists is known once the worker has
  // checked it again (FolderRechecked); until then Start stays off.
  if (folder_.get() == scanned_folder_) start_allowed_ = false;
  _set_running(false);
}

void QuorvaneApp::_set_progress(int value) {
  const int clamped = std::clamp(value, 0, 100);
  tcl_call(interp_, {kProgress, "configure", "-value", clamped});
  progress_percent_.set(std::to_string(clamped) + "%");
}

void QuorvaneApp::_set_progress_controls_visible(bool visible) {
  if (!visible) {
    tcl_call(interp_, {"pack", "forget", kProgress, kProgressPercentLabel});
    return;
  }
  if (tcl_call(interp_, {"winfo", "manager", kProgress}).empty()) {
    tcl_call(interp_,
             {"pack", kProgress, "-after", kStatusLabel, "-fill", "x", "-pady", tcl_list({10, 4})});
  }
  if (tcl_call(interp_, {"winfo", "manager", kProgressPercentLabel}).empty()) {
    tcl_call(interp_, {"pack", kProgressPercentLabel, "-after", kProgress, "-fill", "x"});
  }
}

void QuorvaneApp::_resize_window(int desired_height) {
  const int screen_height = std::stoi(tcl_call(interp_, {"winfo", "screenheight", "."}));
  tcl_call(interp_, {"wm", "geometry", ".",
                     std::to_string(WINDOW_WIDTH) + "x" +
                         std::to_string(fitted_window_height(desired_height, screen_height))});
  scrollbar_check_.schedule();
}

void QuorvaneApp::open_result(const std::optional<fs::path>& path, bool in_browser) {
  if (!path) return;
  openers_.try_run([path = *path, in_browser] { open_existing(path, in_browser); });
}

void QuorvaneApp::open_report() { open_result(report_path_, /*in_browser=*/true); }

void QuorvaneApp::open_rectification() { open_result(rectification_path_, /*in_browser=*/false); }

void QuorvaneApp::open_inventory() { open_result(inventory_path_, /*in_browser=*/false); }

}  // namespace quorvane::gui
