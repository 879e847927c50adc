// Driving the real window in tests: a private X server per test, real X
// input through xdotool, the Tk event loop pumped while the input arrives,
// and a watcher that reads and answers message boxes.
//
// Each test starts its own Xvfb server, so tests that run at the same time
// never share a pointer or a keyboard focus, and a developer's desktop is
// never touched.

#ifndef QUORVANE_TESTS_GUI_WINDOW_HARNESS_H_
#define QUORVANE_TESTS_GUI_WINDOW_HARNESS_H_

#include <sys/types.h>
#include <tcl.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/gui/quorvane_app.h"
#include "quorvane/gui/tcl_call.h"
#include "quorvane/gui/tk_root.h"

namespace quorvane::testing {

using namespace std::chrono_literals;

// How long a test waits for something the window should do before failing.
inline constexpr std::chrono::seconds kPatience{30};

// A child process started without a shell.
class Process {
 public:
  // Starts `argv` (the program looked up on PATH); stdout goes to `output`
  // when it is given.
  explicit Process(const std::vector<std::string>& argv,
                   const std::optional<std::filesystem::path>& output = std::nullopt);
  // Ends the process if it still runs, and reaps it.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // True once the process has ended; its exit status is then `status()`.
  bool finished();
  int status() const { return status_; }
  // Waits up to `limit` for the end; true when it ended.
  bool wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  bool finished_ = false;
  int status_ = -1;
};

// A private Xvfb server of one screen size. Tk keeps its connection to a
// display open until the program ends and ends the program when the server
// goes away, so a server, once started, serves every test of that size in
// this program and ends with it.
class XServer {
 public:
  // The server of this size, started on first use.
  static const XServer& of_size(int width, int height);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }
  // Names this server in DISPLAY, for Tk and for the programs tests start.
  void use() const;

 private:
  XServer(int width, int height);

  std::unique_ptr<Process> server_;
  std::string display_;
  void* connection_ = nullptr;  // keeps the server up; see the constructor
};

// Runs the Tk event loop until nothing is pending.
void pump_events();

// Runs the Tk event loop until `done` holds or `limit` has passed; true when
// `done` held.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience);

// Runs xdotool with `args` while the event loop keeps running, and waits for
// it to end; then waits until every X event it caused has been handled.
void xdotool(Tcl_Interp* interp, const std::vector<std::string>& args);

// Starts xdotool with `args` and returns at once (for input that a modal
// dialog's own event loop must handle).
std::unique_ptr<Process> xdotool_async(const std::vector<std::string>& args);

// Makes sure that every X event already generated has reached Tk and been
// handled: a round trip to the server, then the event loop until idle.
void settle(Tcl_Interp* interp);

// The centre of widget `path` in screen coordinates.
struct Point {
  int x = 0;
  int y = 0;
};
Point centre_of(Tcl_Interp* interp, const std::string& path);

// Moves the pointer onto widget `path` / clicks it with the left button /
// presses `key` (an X key name) on the keyboard focus, all as real X input.
void move_to(Tcl_Interp* interp, const std::string& path);
void move_to(Tcl_Interp* interp, Point point);
void click(Tcl_Interp* interp, const std::string& path);
void press(Tcl_Interp* interp, const std::string& key);

// A Tcl command's result, or "" when it fails.
std::string tk(Tcl_Interp* interp, const gui::TclWords& words);
// A widget option's value.
std::string option_of(Tcl_Interp* interp, const std::string& path, const std::string& option);
// A global variable's value.
std::string variable(Tcl_Interp* interp, const std::string& name);
// True when widget `path` is managed by a geometry manager.
bool is_placed(Tcl_Interp* interp, const std::string& path);

// One message box the window showed.
struct MessageBox {
  std::string title;
  std::string icon;  // "warning", "error" or "info"
  std::string message;
};

// Watches for the window's message boxes (tk_messageBox on the root window)
// from a timer that also runs inside the box's own event loop, records each
// box and closes it with a real click on its OK button.
class BoxWatcher {
 public:
  explicit BoxWatcher(Tcl_Interp* interp);
  ~BoxWatcher();
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

  const std::vector<MessageBox>& boxes() const { return boxes_; }

 private:
  static void tick(ClientData data);

  Tcl_Interp* interp_;
  Tcl_TimerToken timer_ = nullptr;
  bool answering_ = false;
  // When the last click on the shown box's OK button ended: a box still
  // shown a while after it is clicked again, since a click can miss (the
  // box not yet taking input, or the pointer still held by another
  // program) and a box left open would hold the test in its event loop.
  std::optional<std::chrono::steady_clock::time_point> clicked_;
  std::vector<MessageBox> boxes_;
  std::vector<std::unique_ptr<Process>> clicks_;
};

// Runs `action` once, from a timer that also runs inside a modal dialog's
// own event loop, as soon as widget `path` is mapped and `ready` holds.
class WhenShown {
 public:
  WhenShown(
      Tcl_Interp* interp, std::string path, std::function<void()> action,
      std::function<bool()> ready = [] { return true; });
  ~WhenShown();
  WhenShown(const WhenShown&) = delete;
  WhenShown& operator=(const WhenShown&) = delete;

  bool done() const { return done_; }

 private:
  static void tick(ClientData data);

  Tcl_Interp* interp_;
  std::string path_;
  std::function<void()> action_;
  std::function<bool()> ready_;
  Tcl_TimerToken timer_ = nullptr;
  bool done_ = false;
};

// A drag source in a program of its own (tclsh with tkdnd) that offers
// `uri_list` as "text/uri-list", as a file manager does; its window lies at
// the right edge of the screen.
class DragSource {
 public:
  explicit DragSource(Tcl_Interp* interp, const std::string& uri_list);

  Point centre() const { return Point{1100, 175}; }

 private:
  std::filesystem::path output_;
  std::unique_ptr<Process> program_;
};

// The last pointer position tkdnd in the window of `interp` has handled for
// a drag over it, or nothing before the first (the drag source sends
// positions while the pointer moves; this tells when one has arrived).
std::optional<Point> last_drag_position(Tcl_Interp* interp);

// Presses the left button on `source` and moves the pointer in steps to
// `target`, holding the button, as a person drags.
void begin_drag(Tcl_Interp* interp, const DragSource& source, Point target);
// Moves the pointer with the button still held.
void drag_to(Tcl_Interp* interp, Point target);
// Releases the button: the drop.
void release_drag(Tcl_Interp* interp);

// A private X server with a Tk root on it, the pointer parked in the
// screen's bottom right corner and the keyboard focus on the root window.
// A test still running three minutes after its Desktop was made ends the
// test program with a message, rather than hanging inside a dialog's own
// event loop until the test runner kills it.
struct Desktop {
  explicit Desktop(int width = 1280, int height = 1024, bool drag_and_drop = true);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  Tcl_Interp* interp() const { return root.interp(); }

  const XServer& server;
  gui::TkRoot root;
  Tcl_TimerToken hang_guard = nullptr;
};

// A screen size in pixels.
struct ScreenSize {
  int width = 1280;
  int height = 1024;
};

// The whole window on a private X server, built as the program builds it.
struct AppWindow {
  explicit AppWindow(gui::QuorvaneApp::Options options = {}, int screen_height = 1024,
                     bool drag_and_drop = true);
  AppWindow(gui::QuorvaneApp::Options options, ScreenSize screen, bool drag_and_drop = true);

  Tcl_Interp* interp() const { return desktop.interp(); }
  std::string var(const char* name) const { return variable(interp(), name); }
  // Chooses `folder` as a drop or the dialog does and waits until the window
  // has accepted it (the check answers off the window thread, through the
  // message pump). Throws when it is not accepted in time.
  void select(const std::filesystem::path& folder);

  Desktop desktop;
  gui::QuorvaneApp app;
};

// A stand-in for the system's opener ("xdg-open") first on PATH for the life
// of the object: each run appends its one argument as a line to a record.
class RecordingOpener {
 public:
  explicit RecordingOpener(const std::filesystem::path& folder);
  ~RecordingOpener();
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  // The recorded arguments once there are `count` of them (waiting up to
  // `limit`), or those there are by then.
  std::vector<std::string> arguments(size_t count,
                                     std::chrono::milliseconds limit = kPatience) const;

 private:
  std::filesystem::path record_;
  std::string previous_path_;
};

// Asks the program that owns X window `window` to close it, as a window
// manager does when the user clicks the close box (WM_DELETE_WINDOW).
void request_close(unsigned long window);

// The "file" URI of `path` as a file manager writes it into a uri-list and
// as the program hands a file to the browser: every byte outside the
// unreserved set percent-encoded.
std::string uri_of(const std::filesystem::path& path);

// The colour (0xRRGGBB) the screen shows at `point`, as a person sees it.
uint32_t screen_pixel(Point point);

// The sizes (width, height) of the icons that X window `window` (or the
// nearest of its ancestors that has any) offers the window manager
// (_NET_WM_ICON), in the order they are set; none without one.
std::vector<std::pair<int, int>> window_icon_sizes(unsigned long window);

// Writes a screenshot of top-level `window` (the root window unless named)
// of `interp` to <build folder>/test-artifacts/gui/<name>.png and returns
// its path.
std::filesystem::path screenshot(Tcl_Interp* interp, const std::string& name,
                                 const std::string& window = ".");

}  // namespace quorvane::testing

#endif  // QUORVANE_TESTS_GUI_WINDOW_HARNESS_H_
