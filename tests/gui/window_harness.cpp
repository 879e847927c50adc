/*
 * Runs Tk windows on virtual X servers and drives them with pointer and keyboard input from
 * outside programs. A Desktop points DISPLAY at a server of its size before its Tcl root is
 * created, and an AppWindow adds the application. Input helpers start xdotool as a child process
 * and pump the Tcl event loop in this same thread until it ends, so the window can answer
 * meanwhile. Message boxes and late widgets are handled by Tcl timers, which also fire while the
 * tested code waits in a nested event loop.
 */
#include "tests/gui/window_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>

#include "quorvane/gui/folder_check.h"
#include "quorvane/platform/platform.h"

// setenv() changes this same environment, so children started after XServer::use() or by a test
// with a RecordingOpener inherit the new DISPLAY or PATH.
extern char** environ;

// Tk draws text with Xft, and Xft keeps fontconfig patterns for the life of
// the process even after Tcl_Finalize; fontconfig has no frame pointers, so
// the leak report's stack ends inside it. The same rule is in
// tests/gui/lsan_suppressions.txt for the program the tests start.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer's hook has this name.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace quorvane::testing {

namespace fs = std::filesystem;
using gui::tcl_call;
using gui::TclWords;

// ---------------------------------------------------------------------------
// Processes.

Process::Process(const std::vector<std::string>& argv, const std::optional<fs::path>& output) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // posix_spawnp wants writable char pointers and argv is const, so the strings are copied. The
  // copies must not change or move once their addresses are in args.
  std::vector<std::string> copies = argv;
  for (std::string& arg : copies) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without an output path the child shares this program's standard output; with one, the file is
  // created or emptied first.
  if (output) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output->c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // The error number is the return value, not errno, and the program is looked up in PATH.
  const int error = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
}

// Kills a child that is still running, then waits up to ten seconds to reap it.
Process::~Process() {
  if (!finished()) {
    ::kill(pid_, SIGKILL);
    wait(std::chrono::seconds(10));
  }
}

// Asks without blocking: waitpid gives 0 while the child runs. A child can be reaped only once and
// its pid may then be reused, so the answer is kept in finished_.
bool Process::finished() {
  if (finished_) return true;
  int status = 0;
  const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
  if (reaped == pid_) {
    finished_ = true;
    status_ = status;
  } else if (reaped < 0 && errno != EINTR) {
    // An error such as ECHILD means there is no child left to wait for. It counts as finished,
    // with status_ left as it was, or wait() would poll until its limit.
    finished_ = true;
  }
  return finished_;
}

// Looks at the child before the clock, so even a zero limit checks once. No Tcl events are handled
// here; a child that needs answers from the window must be awaited with pump_until().
bool Process::wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!finished()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// ---------------------------------------------------------------------------
// The X server.

const XServer& XServer::of_size(int width, int height) {
  // One server per screen size, kept until the program ends, so tests that ask for the same size
  // share it.
  static std::map<std::pair<int, int>, std::unique_ptr<XServer>> servers;
  // Tk closes its displays and frees its fonts only when Tcl is finalized;
  // registered after the servers exist, this runs before they are stopped.
  static const bool kFinalizeAtExit = std::atexit(Tcl_Finalize) == 0;
  (void)kFinalizeAtExit;
  // For a new size this inserts a null pointer. If the constructor throws, the null stays and the
  // next call tries again.
  std::unique_ptr<XServer>& server = servers[{width, height}];
  if (!server) server.reset(new XServer(width, height));
  return *server;
}

XServer::XServer(int width, int height) {
  // Ends made by pipe() are inherited by children, which is what lets Xvfb write to the descriptor
  // number passed on its command line.
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  // Xvfb picks a free display number itself and writes it to the pipe once
  // it accepts connections. With -terminate it ends when its last client
  // leaves: this object holds a connection from the start, so the server
  // lives exactly as long as this program, even one that is killed.
  server_ = std::make_unique<Process>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0",
                               std::to_string(width) + "x" + std::to_string(height) + "x24", "-dpi",
                               "96", "-nolisten", "tcp", "-terminate"});
  ::close(pipe_fds[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // The number can arrive in pieces, so reading goes on to the newline: "99\n" becomes display
  // ":99".
  while (number.empty() || number.back() != '\n') {
    pollfd readable{pipe_fds[0], POLLIN, 0};
    // poll waits at most 100 ms at a time, so the deadline is checked even if Xvfb stays silent.
    if (std::chrono::steady_clock::now() > deadline || ::poll(&readable, 1, 100) < 0) break;
    char buffer[16];
    // A hang-up leads to the read as well. If Xvfb exits early, read returns 0 and the loop ends
    // at once instead of using up kPatience, because this program has closed its own write end.
    if ((readable.revents & (POLLIN | POLLHUP)) == 0) continue;
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipe_fds[0]);
  if (number.empty() || number.back() != '\n') throw std::runtime_error("Xvfb did not start");
  number.pop_back();
  display_ = ":" + number;
  connection_ = XOpenDisplay(display_.c_str());
  if (connection_ == nullptr) throw std::runtime_error("cannot connect to Xvfb " + display_);
}

XServer::~XServer() {
  // Tk's connection stays open until the program ends, so the server is not
  // waited for: it ends with the program.
  XCloseDisplay(static_cast<Display*>(connection_));
  ::kill(server_->pid(), SIGTERM);
}

// Tk, child programs and the XOpenDisplay(nullptr) calls below all find their server through this
// variable.
void XServer::use() const { ::setenv("DISPLAY", display_.c_str(), 1); }

// ---------------------------------------------------------------------------
// The event loop and X input.

void pump_events() {
  // Timer handlers run from here too, so BoxWatcher and WhenShown can act during any call that
  // pumps events.
  while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0) {
  }
}

// Events are handled before the condition is tested, and the condition before the clock, so a zero
// limit still gives one full pass. A timeout is only returned as false; the caller decides whether
// it is an error.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    pump_events();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void settle(Tcl_Interp* interp) {
  // This first pass runs Tk's pending work, whose requests may cause events of their own; the pass
  // after the round trip handles those.
  pump_events();
  // A reply from the server comes after every event the server sent before
  // it, so once it is in, those events are queued for Tk.
  tk(interp, {"winfo", "pointerxy", "."});
  pump_events();
}

// Returns while xdotool may still be running. The caller must keep the Process, because destroying
// it kills a program that has not ended.
std::unique_ptr<Process> xdotool_async(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<Process>(argv);
}

void xdotool(Tcl_Interp* interp, const std::vector<std::string>& args) {
  std::unique_ptr<Process> tool = xdotool_async(args);
  if (!pump_until([&] { return tool->finished(); })) throw std::runtime_error("xdotool hangs");
  // xdotool closes its connection with a round trip, so its input has been
  // turned into events by now.
  settle(interp);
}

// Gives screen coordinates, as xdotool expects: a widget at rootx 100 with width 80 has its centre
// at x = 140. Events are pumped first so that pending layout is done before the geometry is read.
Point centre_of(Tcl_Interp* interp, const std::string& path) {
  pump_events();
  auto number = [&](const char* what) {
    return std::stoi(tcl_call(interp, {"winfo", what, path}));
  };
  return Point{number("rootx") + number("width") / 2, number("rooty") + number("height") / 2};
}

void move_to(Tcl_Interp* interp, Point point) {
  xdotool(interp, {"mousemove", std::to_string(point.x), std::to_string(point.y)});
}

void move_to(Tcl_Interp* interp, const std::string& path) {
  move_to(interp, centre_of(interp, path));
}

void click(Tcl_Interp* interp, const std::string& path) {
  const Point point = centre_of(interp, path);
  xdotool(interp, {"mousemove", std::to_string(point.x), std::to_string(point.y), "click", "1"});
}

void press(Tcl_Interp* interp, const std::string& key) { xdotool(interp, {"key", key}); }

// Turns a Tcl error into an empty string, so that asking about a widget that does not exist is an
// ordinary answer. Where a failure must stop the test, use tcl_call() instead.
std::string tk(Tcl_Interp* interp, const TclWords& words) {
  try {
    return tcl_call(interp, words);
  } catch (const std::exception&) {
    return "";
  }
}

std::string option_of(Tcl_Interp* interp, const std::string& path, const std::string& option) {
  return tk(interp, {path, "cget", option});
}

// An unset variable reads as "", the same as an empty one.
std::string variable(Tcl_Interp* interp, const std::string& name) {
  const char* value = Tcl_GetVar2(interp, name.c_str(), nullptr, TCL_GLOBAL_ONLY);
  return value != nullptr ? value : "";
}

// The manager's name is empty for a widget that no geometry manager holds, and tk() gives the same
// for a path that does not exist, so both count as not placed.
bool is_placed(Tcl_Interp* interp, const std::string& path) {
  return !tk(interp, {"winfo", "manager", path}).empty();
}

// ---------------------------------------------------------------------------
// Message boxes.

namespace {

// The path Tk's own X11 message box has when its parent is the main window. BoxWatcher::tick()
// reads its children .bitmap, .msg and .ok.
constexpr const char* kBox = ".__tk__messagebox";

}  // namespace

// The timer keeps a plain pointer to this object, so the object must stay at its address, and the
// interpreter must outlive it.
BoxWatcher::BoxWatcher(Tcl_Interp* interp) : interp_(interp) {
  timer_ = Tcl_CreateTimerHandler(20, &BoxWatcher::tick, this);
}

BoxWatcher::~BoxWatcher() {
  if (timer_ != nullptr) Tcl_DeleteTimerHandler(timer_);
}

// Looks for the box every 20 ms and moves through three stages: a newly shown box is recorded and
// its OK button clicked, then the end of xdotool is awaited, then the box gets two seconds to go
// away before another click.
void BoxWatcher::tick(ClientData data) {
  auto* self = static_cast<BoxWatcher*>(data);
  Tcl_Interp* interp = self->interp_;
  const bool shown = tk(interp, {"winfo", "ismapped", kBox}) == "1";
  const auto click_ok = [self, interp] {
    const Point ok = centre_of(interp, std::string(kBox) + ".ok");
    // Started without waiting, since waiting here would run a nested event loop inside a timer
    // handler. The Process stays in clicks_ so that it is not killed, and so that back() has an
    // entry later.
    self->clicks_.push_back(
        xdotool_async({"mousemove", std::to_string(ok.x), std::to_string(ok.y), "click", "1"}));
    self->clicked_.reset();
  };
  if (!shown) {
    // Only a box seen hidden first counts as new, so one that stays up over many ticks is recorded
    // once.
    self->answering_ = false;
  } else if (!self->answering_) {
    self->answering_ = true;
    const std::string image = option_of(interp, std::string(kBox) + ".bitmap", "-image");
    // The kind is taken from the name of the icon's image; a name with neither word in it is
    // reported as "info".
    const std::string icon = image.find("warning") != std::string::npos ? "warning"
                             : image.find("error") != std::string::npos ? "error"
                                                                        : "info";
    // Title and text are read before the click, because the widgets are gone once the box closes.
    self->boxes_.push_back(MessageBox{tk(interp, {"wm", "title", kBox}), icon,
                                      option_of(interp, std::string(kBox) + ".msg", "-text")});
    click_ok();
  } else if (!self->clicked_) {
    // The two seconds run from the end of xdotool, not from its start, so a slow start does not
    // cause a second click.
    if (self->clicks_.back()->finished()) self->clicked_ = std::chrono::steady_clock::now();
  } else if (std::chrono::steady_clock::now() - *self->clicked_ > std::chrono::seconds(2)) {
    std::fprintf(stderr,
                 "message box still shown 2 s after its OK button was clicked: "
                 "clicking it again\n");
    click_ok();
  }
  // A Tcl timer fires once, so each tick arms the next.
  self->timer_ = Tcl_CreateTimerHandler(20, &BoxWatcher::tick, self);
}

WhenShown::WhenShown(Tcl_Interp* interp, std::string path, std::function<void()> action,
                     std::function<bool()> ready)
    : interp_(interp),
      path_(std::move(path)),
      action_(std::move(action)),
      ready_(std::move(ready)) {
  timer_ = Tcl_CreateTimerHandler(20, &WhenShown::tick, this);
}

WhenShown::~WhenShown() {
  if (timer_ != nullptr) Tcl_DeleteTimerHandler(timer_);
}

void WhenShown::tick(ClientData data) {
  auto* self = static_cast<WhenShown*>(data);
  // The token is spent once the timer fires. Clearing it keeps the destructor from deleting a dead
  // timer if the object goes away after the action.
  self->timer_ = nullptr;
  if (tk(self->interp_, {"winfo", "ismapped", self->path_}) == "1" && self->ready_()) {
    // Set before the action runs, so code that the action calls already sees it. No new timer is
    // armed on this path, so the action runs at most once.
    self->done_ = true;
    self->action_();
    return;
  }
  self->timer_ = Tcl_CreateTimerHandler(20, &WhenShown::tick, self);
}

// ---------------------------------------------------------------------------
// Dragging.

DragSource::DragSource(Tcl_Interp* interp, const std::string& uri_list)
    : output_(fs::temp_directory_path() /
              ("quorvane-drag-" + std::to_string(::getpid()) + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
  // The output file's name holds the process id and a clock reading, which keeps sources started
  // side by side apart.
  program_ = std::make_unique<Process>(
      std::vector<std::string>{"tclsh8.6", QUORVANE_SOURCE_DIR "/tests/gui/drag_source.tcl",
                               uri_list, std::to_string(::getpid())},
      output_);
  // The program's first output is the sign that it is ready. For a missing file file_size returns
  // the largest value, which is above 0, so the error code has to be tested as well.
  const bool ready = pump_until([&] {
    std::error_code ec;
    return fs::file_size(output_, ec) > 0 && !ec;
  });
  std::error_code ec;
  // On POSIX systems the running program can keep writing to the file after its name is removed.
  fs::remove(output_, ec);
  if (!ready) throw std::runtime_error("the drag source did not start");
  settle(interp);
}

namespace {

constexpr const char* kDragPosition = "::quorvane_test_drag_position";

// Called by the execution trace on tkdnd's position handler with the
// handler's command line ("... target x y source") and the operation.
int record_drag_position(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  if (objc < 2) return TCL_OK;
  int count = 0;
  Tcl_Obj** words = nullptr;
  // The command line is a list of handler, target, x, y and source: "handler .w 300 200 src"
  // stores "300 200". Other shapes are ignored with TCL_OK, since an error from an enter trace
  // would make the traced handler fail.
  if (Tcl_ListObjGetElements(interp, objv[1], &count, &words) == TCL_OK && count >= 4) {
    const std::string position =
        std::string(Tcl_GetString(words[2])) + " " + Tcl_GetString(words[3]);
    Tcl_SetVar2(interp, kDragPosition, nullptr, position.c_str(), TCL_GLOBAL_ONLY);
  }
  return TCL_OK;
}

void watch_drag_positions(Tcl_Interp* interp) {
  Tcl_CmdInfo info;
  // A nonzero result means the command exists and the trace is in place. Adding it for every drag
  // would call the recorder several times per position.
  if (Tcl_GetCommandInfo(interp, "::quorvane_test_record_drag", &info) != 0) return;
  Tcl_CreateObjCommand(interp, "::quorvane_test_record_drag", &record_drag_position, nullptr,
                       nullptr);
  tcl_call(interp, {"trace", "add", "execution", "::tkdnd::xdnd::_HandleXdndPosition", "enter",
                    "::quorvane_test_record_drag"});
}

}  // namespace

// Splits "300 200" at the space into x = 300 and y = 200. There is no value until the target has
// handled a position since the last begin_drag().
std::optional<Point> last_drag_position(Tcl_Interp* interp) {
  const std::string position = variable(interp, kDragPosition);
  const size_t space = position.find(' ');
  if (space == std::string::npos) return std::nullopt;
  return Point{std::stoi(position.substr(0, space)), std::stoi(position.substr(space + 1))};
}

void begin_drag(Tcl_Interp* interp, const DragSource& source, Point target) {
  watch_drag_positions(interp);
  // Removes the position left by an earlier drag, which last_drag_position() would otherwise
  // return for this one.
  Tcl_UnsetVar2(interp, kDragPosition, nullptr, TCL_GLOBAL_ONLY);
  const Point from = source.centre();
  xdotool(interp, {"mousemove", std::to_string(from.x), std::to_string(from.y), "mousedown", "1"});
  // tkdnd starts the drag once the pointer has moved a little with the
  // button held; then it follows the pointer to the target.
  for (int step = 1; step <= 4; ++step) {
    // From x = 100 to 300 the steps are 150, 200, 250 and 300; multiplying before dividing makes
    // the last one land exactly on the target. The 5 extra pixels in step 1 add downward movement
    // even if the target is at the same height.
    drag_to(interp, Point{from.x + (target.x - from.x) * step / 4,
                          from.y + (target.y - from.y) * step / 4 + (step == 1 ? 5 : 0)});
  }
}

// The condition is never true, so pump_until() serves as a timed pump and its false result is
// expected. The button must already be held, as begin_drag() leaves it.
void drag_to(Tcl_Interp* interp, Point target) {
  xdotool(interp, {"mousemove", std::to_string(target.x), std::to_string(target.y)});
  // Give the source program time to follow the pointer and to talk to the
  // target; the target answers from this event loop.
  pump_until([] { return false; }, std::chrono::milliseconds(150));
}

void release_drag(Tcl_Interp* interp) { xdotool(interp, {"mouseup", "1"}); }

// ---------------------------------------------------------------------------
// Windows.

namespace {

// Sets DISPLAY before returning, because Tk reads it when the root window is created.
const XServer& server_in_use(int width, int height) {
  const XServer& server = XServer::of_size(width, height);
  server.use();
  return server;
}

constexpr int kHangLimitMs = 180 * 1000;

// Runs from the Tcl event loop, so it also catches tested code stuck in a nested wait. abort()
// ends the whole test program, not just the one test.
void end_hanging_test(ClientData) {
  std::fprintf(stderr, "window test still running after %d s: ended\n", kHangLimitMs / 1000);
  std::abort();
}

}  // namespace

Desktop::Desktop(int width, int height, bool drag_and_drop)
    : server(server_in_use(width, height)), root(drag_and_drop) {
  hang_guard = Tcl_CreateTimerHandler(kHangLimitMs, &end_hanging_test, nullptr);
  tcl_call(interp(), {"update"});
  // The program's start-up forces the focus to its window; without a window
  // manager nothing else would give it the keyboard.
  tcl_call(interp(), {"focus", "-force", "."});
  // Parks the pointer near the bottom right corner, at 1275, 715 on a 1280 × 720 screen. The
  // server is shared between tests, so the pointer may still be where an earlier one left it.
  xdotool(interp(), {"mousemove", std::to_string(width - 5), std::to_string(height - 5)});
}

// A timer left armed would abort a later test that is not hanging.
Desktop::~Desktop() { Tcl_DeleteTimerHandler(hang_guard); }

AppWindow::AppWindow(gui::QuorvaneApp::Options options, int screen_height, bool drag_and_drop)
    : AppWindow(std::move(options), ScreenSize{1280, screen_height}, drag_and_drop) {}

AppWindow::AppWindow(gui::QuorvaneApp::Options options, ScreenSize screen, bool drag_and_drop)
    : desktop(screen.width, screen.height, drag_and_drop),
      app(desktop.interp(), std::move(options)) {
  // The desktop's own update came before the application built its widgets, so layout and focus
  // are done again for the finished window.
  tcl_call(interp(), {"update"});
  tcl_call(interp(), {"focus", "-force", "."});
  settle(interp());
}

void AppWindow::select(const fs::path& folder) {
  // The window shows the resolved path, which can differ from the one passed in, so that is what
  // the wait below compares with.
  const std::optional<fs::path> resolved = gui::check_folder(folder);
  if (!resolved) throw std::runtime_error(folder.string() + " is not a folder");
  app.set_selected_folder(folder.string());
  // Acceptance shows up only while events are pumped. Both variables are checked, because the
  // status text alone could be left over from a folder chosen earlier.
  const bool accepted = pump_until([&] {
    return var(gui::QuorvaneApp::kFolderVariable) == platform::path_to_utf8(*resolved) &&
           var(gui::QuorvaneApp::kStatusVariable) == "已选择资料文件夹，可以开始体检";
  });
  if (!accepted) throw std::runtime_error(folder.string() + " was not accepted");
}

RecordingOpener::RecordingOpener(const fs::path& folder) : record_(folder / "opened.txt") {
  if (const char* path = std::getenv("PATH")) previous_path_ = path;
  const fs::path bin = folder / "opener-bin";
  fs::create_directories(bin);
  const fs::path script = bin / "xdg-open";
  {
    // The block closes the stream, so the script is fully written before anything can run it.
    std::ofstream out(script);
    // A call with exactly one argument adds one line to the record; a call with any other number
    // adds none.
    out << "#!/bin/sh\n[ $# -eq 1 ] && printf '%s\\n' \"$1\" >> '" << record_.string() << "'\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  ::setenv("PATH", (bin.string() + ":" + previous_path_).c_str(), 1);
}

RecordingOpener::~RecordingOpener() { ::setenv("PATH", previous_path_.c_str(), 1); }

// Reads the whole file again on each pass, since another process appends to it; a file that does
// not exist yet gives no lines. At the limit it returns what is there, so the caller must check
// the size.
std::vector<std::string> RecordingOpener::arguments(size_t count,
                                                    std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<std::string> lines;
  for (;;) {
    lines.clear();
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() >= count || std::chrono::steady_clock::now() > deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Sends the message a window manager sends when the user clicks the close button, so the program's
// own close handler runs.
void request_close(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) throw std::runtime_error("no X display");
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 makes the server read the data as the five long values in data.l.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  // Closing the connection also flushes it, so the event is sent without a separate XFlush.
  XCloseDisplay(display);
}

std::string uri_of(const fs::path& path) {
  std::string uri = "file://";
  // The bytes must be unsigned: a negative char is not a valid argument for isalnum and would give
  // wrong indexes into kHex.
  for (unsigned char c : path.string()) {
    if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri.push_back(static_cast<char>(c));
    } else {
      // The high half of the byte comes first: a space, 0x20, becomes "%20", and each byte of a
      // UTF-8 character is written on its own.
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return uri;
}

uint32_t screen_pixel(Point point) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) throw std::runtime_error("no X display");
  XImage* image =
      XGetImage(display, DefaultRootWindow(display), point.x, point.y, 1, 1, AllPlanes, ZPixmap);
  // If no image is returned the result is 0, the same as a black pixel.
  const uint32_t pixel = image != nullptr ? static_cast<uint32_t>(XGetPixel(image, 0, 0)) : 0;
  if (image != nullptr) XDestroyImage(image);
  XCloseDisplay(display);
  return pixel & 0xFFFFFF;  // Xvfb's 24-bit TrueColor screens hold 0xRRGGBB
}

std::vector<std::pair<int, int>> window_icon_sizes(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) throw std::runtime_error("no X display");
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  std::vector<std::pair<int, int>> sizes;
  // Tk sets the property on the top-level's wrapper, the parent of the
  // window Tk names; so the window and its ancestors are asked in turn.
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  // Stops at the first window that has the property, or at the root window.
  for (Window w = window; data == nullptr && w != 0 && w != DefaultRootWindow(display);) {
    // A window without the property still gives Success, with data left null; so data, not the
    // return value, tells whether the search is over.
    if (XGetWindowProperty(display, w, icon, 0, 1L << 24, False, AnyPropertyType, &type, &format,
                           &count, &left, &data) != Success) {
      data = nullptr;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(display, w, &root, &parent, &children, &n) == 0) break;
    if (children != nullptr) XFree(children);
    w = parent;
  }
  // The property is a list of CARDINALs: width, height, then width × height
  // pixels, for each icon in turn.
  if (data != nullptr && format == 32) {
    // Xlib hands out format 32 items as longs, even where a long has 64 bits, so uint32_t would be
    // the wrong type to read them with.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i + 1 < count;) {
      const auto width = static_cast<int>(values[i]);
      const auto height = static_cast<int>(values[i + 1]);
      sizes.emplace_back(width, height);
      // Skips the two size values and the pixels: after a 16 × 16 icon at 0 the next one starts at
      // 2 + 256 = 258.
      i += 2 + static_cast<unsigned long>(width) * static_cast<unsigned long>(height);
    }
  }
  if (data != nullptr) XFree(data);
  XCloseDisplay(display);
  return sizes;
}

fs::path screenshot(Tcl_Interp* interp, const std::string& name, const std::string& window) {
  const fs::path folder = fs::path(QUORVANE_BINARY_DIR) / "test-artifacts" / "gui";
  fs::create_directories(folder);
  fs::path file = folder / (name + ".png");
  settle(interp);
  // Names the outermost window that holds the Tk window, as an id that the import program can use.
  const std::string frame = tcl_call(interp, {"wm", "frame", window});
  Process import({"import", "-window", frame, file.string()});
  // import is a separate X client, so events are pumped while it works and the window can still
  // redraw. On a timeout the exception destroys the Process, which kills import.
  if (!pump_until([&] { return import.finished(); })) throw std::runtime_error("import hangs");
  return file;
}

}  // namespace quorvane::testing
