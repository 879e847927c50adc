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

bool file_exists(const std::optional<fs::path>& path) {
  std::error_code ec;
  return path && fs::exists(*path, ec);
}

}  // namespace

std::optional<fs::path> QuorvaneApp::existing_selection() const {
  if (!has_selection_) return std::nullopt;
  const fs::path folder = platform::utf8_to_path(folder_.get());
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  return folder;
}

bool QuorvaneApp::scan_running() const { return worker_.joinable() && !worker_finished_->load(); }

void QuorvaneApp::start_scan() {
  const std::optional<fs::path> source = existing_selection();
  if (!source) {
    show_box("error", "请选择一个有效的资料文件夹。");
    return;
  }
  // The previous worker put its last message before the window could get
  // here, so it has ended or is about to.
  if (worker_.joinable()) worker_.join();

  _set_running(true);
  output_folder_.reset();
  report_path_.reset();
  rectification_path_.reset();
  inventory_path_.reset();
  result_summary_.set("");
  tcl_call(interp_, {"pack", "forget", kSummaryLabel, kActionFrame});
  _set_progress_controls_visible(true);
  _resize_window(COMPACT_HEIGHT);
  _set_progress(0);
  const std::string company_name = company_.get();

  worker_finished_ = std::make_shared<std::atomic<bool>>(false);
  try {
    worker_ = std::thread([job = options_.scan_job, messages = messages_,
                           finished = worker_finished_, source = *source, company_name] {
      platform::lower_background_thread_priority();
      job(source, company_name, *messages);
      finished->store(true);
    });
  } catch (const std::system_error& error) {
    _show_error(error.what());
  }
}

void QuorvaneApp::pump_timer(ClientData data) {
  auto* self = static_cast<QuorvaneApp*>(data);
  self->pump_timer_ = nullptr;
  self->run_callback([self] { self->_process_messages(); });
  if (self->pump_listener_) self->pump_listener_();
  self->pump_timer_ = Tcl_CreateTimerHandler(kPumpIntervalMs, &QuorvaneApp::pump_timer, self);
}

void QuorvaneApp::_process_messages() {
  while (std::optional<ScanMessage> message = messages_->try_take()) handle_message(*message);
}

void QuorvaneApp::handle_message(ScanMessage& message) {
  if (auto* progress = std::get_if<ScanProgress>(&message)) {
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
  result_summary_.set(result_summary(complete.result));
  _set_progress_controls_visible(false);
  tcl_call(interp_, {"pack", kSummaryLabel, "-fill", "x", "-pady", tcl_list({12, 8})});
  tcl_call(interp_, {"pack", kActionFrame, "-fill", "x", "-pady", tcl_list({12, 0})});
  result_resize_.schedule();
  _set_running(false);
}

void QuorvaneApp::_show_error(const std::string& message) {
  status_.set("体检未完成");
  _set_progress(0);
  progress_text_.set("请检查文件夹是否可以访问，然后重新尝试。");
  _set_running(false);
  show_box("error", "体检过程中遇到问题：\n" + message);
}

void QuorvaneApp::_set_running(bool running) {
  running_ = running;
  choose_button_->set_enabled(!running);
  tcl_call(interp_, {kCompanyEntry, "state", running ? "disabled" : "!disabled"});
  start_button_->set_enabled(!running && existing_selection().has_value());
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

void QuorvaneApp::open_report() {
  if (file_exists(report_path_)) open_in_browser(*report_path_);
}

void QuorvaneApp::open_rectification() {
  if (file_exists(rectification_path_)) open_path(*rectification_path_);
}

void QuorvaneApp::open_inventory() {
  if (file_exists(inventory_path_)) open_path(*inventory_path_);
}

}  // namespace quorvane::gui
