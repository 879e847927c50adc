// Benchmark of the window's responsiveness while a scan keeps the cores
// busy.
//
//   bench_gui [FOLDER] [--files N] [--same-priority]
//
// Needs an X display (DISPLAY; an Xvfb server will do). Without FOLDER,
// writes N (default 20,000) plain-text and Markdown files into a temporary
// folder; `bench_scan --files 20000 --generate FOLDER` writes a mixed folder
// with Word and PDF files instead. Then it opens the real window, starts a
// scan of the folder from it, and until the scan has finished measures:
//   pump gap:   the time between two runs of the 100 ms message pump;
//   X delay:    from another X connection, every 20 ms a synthetic X event
//               (a ClientMessage sent with XSendEvent) is sent to the window;
//               the time from sending it until the window thread handles it.
// It prints the largest and the 99th-percentile value of each. The goal is
// no pump gap over 250 ms on a 2-core machine. With --same-priority the
// scan's threads keep the window thread's priority (only possible with the
// right to raise a priority, such as the superuser's), for comparison.

#include <X11/Xlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <tk.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "quorvane/gui/quorvane_app.h"
#include "quorvane/gui/scan_job.h"
#include "quorvane/gui/tcl_call.h"
#include "quorvane/gui/tk_root.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kProbeIntervalMs = 20;
constexpr size_t kMaxProbes = 1 << 16;
constexpr const char* kProbeAtom = "QUORVANE_BENCH_PROBE";

void generate(const fs::path& root, int count) {
  const char* words[] = {"合同", "客户", "制度", "流程", "员工", "培训", "产品", "说明",
                         "财务", "预算", "项目", "计划", "质量", "安全", "服务", "审批"};
  for (int i = 0; i < count; ++i) {
    const fs::path folder =
        root / ("部门" + std::to_string(i % 40)) / ("年份" + std::to_string(i % 7));
    fs::create_directories(folder);
    std::string text;
    for (int w = 0; w < 60 + i % 200; ++w) text += words[(i * 7 + w * 3) % 16] + std::string(" ");
    const char* extension = i % 3 == 0 ? ".md" : ".txt";
    std::ofstream(folder / ("资料" + std::to_string(i) + extension)) << text;
  }
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
  double max = 0;
  double p99 = 0;
  size_t count = 0;
};

Stats stats_of(std::vector<double> values) {
  Stats s;
  s.count = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  s.max = values.back();
  s.p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
  return s;
}

// The probe: send times by sequence number, written by the sending thread
// and read by the window thread.
std::array<std::atomic<int64_t>, kMaxProbes> sent_at;
std::vector<double> probe_delays;
Atom probe_atom = 0;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// Called by Tk for every X event before its bindings.
int on_x_event(ClientData, XEvent* event) {
  if (event->type == ClientMessage && event->xclient.message_type == probe_atom) {
    const auto sequence = static_cast<size_t>(event->xclient.data.l[0]);
    if (sequence < kMaxProbes) {
      probe_delays.push_back(static_cast<double>(now_ns() - sent_at[sequence].load()) / 1e6);
    }
    return 1;
  }
  return 0;
}

void send_probes(Window window, const std::atomic<bool>& stop) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  const Atom atom = XInternAtom(display, kProbeAtom, False);
  for (size_t sequence = 0; sequence < kMaxProbes && !stop.load(); ++sequence) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(sequence);
    sent_at[sequence].store(now_ns());
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(kProbeIntervalMs));
  }
  XCloseDisplay(display);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder;
  int count = 20000;
  bool same_priority = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--files" && i + 1 < argc) {
      count = std::stoi(argv[++i]);
    } else if (arg == "--same-priority") {
      same_priority = true;
    } else {
      folder = arg;
    }
  }
  bool generated = false;
  if (folder.empty()) {
    folder = fs::temp_directory_path() / ("quorvane-bench-gui-" + std::to_string(::getpid()));
    std::printf("writing %d files to %s\n", count, folder.c_str());
    generate(folder / "资料", count);
    folder /= "资料";
    generated = true;
  }

  quorvane::gui::TkRoot root;
  Tcl_Interp* interp = root.interp();
  quorvane::gui::QuorvaneApp::Options options;
  if (same_priority) {
    options.scan_job = [](const fs::path& source, const std::string& company,
                          quorvane::gui::MessageQueue& messages) {
      // Undo the worker's lower priority; its reader threads inherit this.
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 0);
      quorvane::gui::run_scan(source, company, messages);
    };
  }
  quorvane::gui::QuorvaneApp app(interp, options);
  quorvane::gui::tcl_call(interp, {"update"});
  probe_atom = XInternAtom(Tk_Display(Tk_MainWindow(interp)), kProbeAtom, False);
  Tk_CreateGenericHandler(&on_x_event, nullptr);
  const Window window = Tk_WindowId(Tk_MainWindow(interp));

  std::vector<double> pump_gaps;
  Clock::time_point last_pump;
  bool scanning = false;
  app.set_pump_listener([&] {
    const Clock::time_point now = Clock::now();
    if (scanning) pump_gaps.push_back(ms(now - last_pump));
    last_pump = now;
  });

  // The folder is checked off the window thread; Start waits for its answer.
  app.set_selected_folder(folder.string());
  while (Tcl_GetVar2(interp, quorvane::gui::QuorvaneApp::kStatusVariable, nullptr,
                     TCL_GLOBAL_ONLY) != std::string("已选择资料文件夹，可以开始体检")) {
    Tcl_DoOneEvent(TCL_ALL_EVENTS);
  }
  const Clock::time_point start = Clock::now();
  last_pump = start;
  scanning = true;
  app.start_scan();
  std::atomic<bool> stop{false};
  std::thread prober(send_probes, window, std::cref(stop));
  const auto status = [&] {
    const char* value =
        Tcl_GetVar2(interp, quorvane::gui::QuorvaneApp::kStatusVariable, nullptr, TCL_GLOBAL_ONLY);
    return std::string(value != nullptr ? value : "");
  };
  while (status() != "体检完成" && status() != "体检未完成") Tcl_DoOneEvent(TCL_ALL_EVENTS);
  scanning = false;
  const double total = ms(Clock::now() - start);
  stop = true;
  prober.join();

  const Stats pumps = stats_of(pump_gaps);
  const Stats probes = stats_of(probe_delays);
  std::printf("%s: %s in %.1f s%s\n", status().c_str(), folder.c_str(), total / 1000,
              same_priority ? " (scan at the window's priority)" : "");
  std::printf("pump gap:  max %7.1f ms   p99 %7.1f ms   (%zu runs; interval 100 ms)\n", pumps.max,
              pumps.p99, pumps.count);
  std::printf("X delay:   max %7.1f ms   p99 %7.1f ms   (%zu synthetic events)\n", probes.max,
              probes.p99, probes.count);
  if (app.output_folder()) fs::remove_all(*app.output_folder());
  if (generated) fs::remove_all(folder.parent_path());
  return 0;
}
