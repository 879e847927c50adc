// Choosing the folder: the folder dialog, drops from another program through
// tkdnd, and the texts without drop support.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/gui/quorvane_app.h"
#include "quorvane/gui/tcl_command.h"
#include "quorvane/platform/platform.h"
#include "tests/gui/window_harness.h"
#include "tests/support/temp_dir.h"

namespace quorvane::gui {
namespace {

namespace fs = std::filesystem;
using testing::AppWindow;
using testing::BoxWatcher;
using testing::option_of;
using testing::pump_until;
using testing::tk;
using testing::uri_of;

constexpr const char* kPlaceholder = "尚未选择文件夹";
constexpr const char* kChooseText = "选择资料文件夹\n或直接把文件夹拖到这里";
constexpr const char* kDropText = "松开即可选择这个文件夹";
constexpr const char* kNotAFolder = "请拖入或选择一个文件夹，而不是单个文件。";
constexpr const char* kChosen = "已选择资料文件夹，可以开始体检";

std::string uri_list(const std::vector<fs::path>& paths) {
  std::string list;
  for (const fs::path& path : paths) list += uri_of(path) + "\r\n";
  return list;
}

// True once the window has handled a drag position at `point`.
bool arrived(Tcl_Interp* interp, testing::Point point) {
  const std::optional<testing::Point> position = testing::last_drag_position(interp);
  return position && position->x == point.x && position->y == point.y;
}

std::string resolved(const fs::path& path) {
  return platform::path_to_utf8(platform::resolve_path(path));
}

class FolderChoiceTest : public ::testing::Test {
 protected:
  Tcl_Interp* interp() const { return window_.interp(); }
  std::string folder() const { return window_.var(QuorvaneApp::kFolderVariable); }
  std::string status() const { return window_.var(QuorvaneApp::kStatusVariable); }
  std::string button_text() const {
    return option_of(interp(), QuorvaneApp::kChooseButton, "-text");
  }
  std::string button_background() const {
    return option_of(interp(), QuorvaneApp::kChooseButton, "-background");
  }
  bool start_enabled() const {
    return option_of(interp(), QuorvaneApp::kStartButton, "-cursor") == "hand2";
  }
  testing::Point button() const { return testing::centre_of(interp(), QuorvaneApp::kChooseButton); }
  // True once tkdnd in the window has taken the drag's position over the
  // folder button.
  bool drag_over_button() const { return arrived(interp(), button()); }

  // The button shows its normal text, and its normal colour once the
  // pointer has left it (a drag look that stayed would keep the hover
  // colour).
  void expect_normal_look() {
    EXPECT_EQ(button_text(), kChooseText);
    testing::move_to(interp(), testing::Point{1270, 1010});
    EXPECT_EQ(button_background(), "#102A43");
  }

  // Drags `uri_list` from another program onto the folder button, drops it
  // there and waits until `dropped` holds.
  void drop(const std::string& uri_list, const std::function<bool()>& dropped) {
    testing::DragSource source(interp(), uri_list);
    testing::begin_drag(interp(), source, button());
    ASSERT_TRUE(pump_until([&] { return drag_over_button(); })) << "the drag did not arrive";
    testing::release_drag(interp());
    ASSERT_TRUE(pump_until(dropped)) << "the drop did not arrive";
    testing::settle(interp());
  }

  testing::TempDir dir_;
  AppWindow window_;
};

TEST_F(FolderChoiceTest, ChosenInTheFolderDialogByTypingItsPath) {
  const fs::path typed = dir_.mkdir("sub a/../typed folder");
  EXPECT_EQ(option_of(interp(), QuorvaneApp::kPathLabel, "-foreground"), "#64748B");
  // The dialog runs its own event loop; the typing starts once its entry
  // has the keyboard focus, and Return is pressed once the whole path is in
  // (the first Return opens the folder, the second chooses it).
  const std::string entry = ".__tk_choosedir.contents.f2.ent";
  std::unique_ptr<testing::Process> typing;
  std::unique_ptr<testing::Process> confirming;
  testing::WhenShown dialog(
      interp(), entry,
      [&] {
        typing = testing::xdotool_async({"type", "--delay", "5", typed.string()});
      },
      [&] { return tk(interp(), {"focus"}) == entry; });
  testing::WhenShown typed_in(
      interp(), entry,
      [&] {
        confirming = testing::xdotool_async({"key", "Return", "Return"});
      },
      [&] {
        return tk(interp(), {entry, "get"}) == typed.string();
      });

  testing::click(interp(), QuorvaneApp::kChooseButton);
  ASSERT_TRUE(pump_until([&] { return folder() != kPlaceholder; }));

  EXPECT_TRUE(typed_in.done());
  EXPECT_EQ(tk(interp(), {"wm", "title", ".__tk_choosedir"}), "选择需要体检的文件夹");
  EXPECT_EQ(folder(), resolved(typed));
  EXPECT_EQ(option_of(interp(), QuorvaneApp::kPathLabel, "-foreground"), "#172033");
  EXPECT_EQ(status(), kChosen);
  EXPECT_TRUE(start_enabled());
}

TEST_F(FolderChoiceTest, CancelledDialogChangesNothing) {
  std::unique_ptr<testing::Process> escape;
  testing::WhenShown dialog(
      interp(), ".__tk_choosedir",
      [&] {
        escape = testing::xdotool_async({"key", "Escape"});
      },
      [&] { return tk(interp(), {"focus"}) == ".__tk_choosedir.contents.f2.ent"; });
  testing::click(interp(), QuorvaneApp::kChooseButton);
  ASSERT_TRUE(pump_until([&] {
    return dialog.done() && tk(interp(), {"winfo", "ismapped", ".__tk_choosedir"}) != "1";
  }));
  testing::settle(interp());
  EXPECT_EQ(folder(), kPlaceholder);
  EXPECT_EQ(status(), "请选择需要体检的文件夹");
  EXPECT_FALSE(start_enabled());
}

TEST_F(FolderChoiceTest, DropOfSeveralFoldersSelectsTheFirstWholePath) {
  struct Case {
    std::vector<const char*> folders;
  } cases[] = {
      {{"first", "second", "third"}},
      {{"with space {and} braces", "other"}},
      {{"中文 资料"}},  // percent-encoded UTF-8 in the uri-list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folders.front());
    std::vector<fs::path> paths;
    for (const char* name : c.folders) paths.push_back(dir_.mkdir(name));
    drop(uri_list(paths), [&] { return folder() == resolved(paths.front()); });
    EXPECT_EQ(status(), kChosen);
    EXPECT_TRUE(start_enabled());
    expect_normal_look();
  }
}

TEST_F(FolderChoiceTest, DragOverTheButtonShowsTheDropLookUntilItLeaves) {
  testing::DragSource source(interp(), uri_list({dir_.mkdir("kept")}));
  testing::begin_drag(interp(), source, button());
  ASSERT_TRUE(pump_until([&] { return button_text() == kDropText; }));
  EXPECT_EQ(button_background(), "#0B66D6");

  testing::drag_to(interp(), source.centre());
  ASSERT_TRUE(pump_until([&] { return button_text() == kChooseText; }));
  EXPECT_EQ(button_background(), "#102A43");
  testing::release_drag(interp());  // over the source: no drop
  testing::settle(interp());
  EXPECT_EQ(folder(), kPlaceholder);
}

TEST_F(FolderChoiceTest, DroppedFileIsRefusedAndTheSelectionKept) {
  const fs::path kept = dir_.mkdir("kept");
  const fs::path file = dir_.write("报告.docx", "x");
  window_.select(kept);
  BoxWatcher boxes(interp());

  drop(uri_list({file}), [&] { return boxes.boxes().size() == 1; });
  ASSERT_EQ(boxes.boxes().size(), 1u);

  EXPECT_EQ(boxes.boxes()[0].title, "Quorvane工具");
  EXPECT_EQ(boxes.boxes()[0].icon, "warning");
  EXPECT_EQ(boxes.boxes()[0].message, kNotAFolder);
  EXPECT_EQ(folder(), resolved(kept));
  EXPECT_TRUE(start_enabled());
  expect_normal_look();
}

// A job that runs until the test lets it end.
// A scan job that waits until released. Its state is shared with the job, so
// a worker still finishing after the test has ended never touches freed
// memory.
struct HeldJob {
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
  };
  std::shared_ptr<State> state = std::make_shared<State>();

  void release() {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->released = true;
    state->changed.notify_all();
  }
  ScanJob job() {
    return [state = state](const fs::path&, const std::string&, MessageQueue& messages) {
      std::unique_lock<std::mutex> lock(state->mutex);
      state->changed.wait(lock, [&state] { return state->released; });
      messages.put(ScanFailure{"stopped"});
    };
  }
};

TEST(FolderChoice, DropsAreIgnoredWhileAScanRuns) {
  testing::TempDir dir;
  const fs::path scanned = dir.mkdir("scanned");
  HeldJob held;
  AppWindow window({.scan_job = held.job()});
  Tcl_Interp* interp = window.interp();
  window.select(scanned);
  window.app.start_scan();
  testing::settle(interp);

  testing::DragSource source(interp, uri_list({dir.mkdir("dropped")}));
  const testing::Point button = testing::centre_of(interp, QuorvaneApp::kChooseButton);
  testing::begin_drag(interp, source, button);
  ASSERT_TRUE(pump_until([&] { return arrived(interp, button); }));
  EXPECT_EQ(option_of(interp, QuorvaneApp::kChooseButton, "-text"), kChooseText);
  EXPECT_EQ(option_of(interp, QuorvaneApp::kChooseButton, "-background"), "#64748B");
  testing::release_drag(interp);
  testing::settle(interp);

  EXPECT_EQ(window.var(QuorvaneApp::kFolderVariable), resolved(scanned));
  EXPECT_EQ(option_of(interp, QuorvaneApp::kStartButton, "-cursor"), "arrow");
  EXPECT_EQ(option_of(interp, QuorvaneApp::kChooseButton, "-background"), "#64748B");
  BoxWatcher boxes(interp);
  held.release();
  ASSERT_TRUE(pump_until([&] { return boxes.boxes().size() == 1; }));
}

TEST(FolderChoice, WithoutDropSupportTheTextsLeaveOutTheDragWording) {
  AppWindow window({}, 1024, /*drag_and_drop=*/false);
  Tcl_Interp* interp = window.interp();
  EXPECT_FALSE(window.app.drag_enabled());
  EXPECT_EQ(option_of(interp, QuorvaneApp::kChooseButton, "-text"), "选择资料文件夹");
  EXPECT_EQ(option_of(interp, QuorvaneApp::kFolderHint, "-text"),
            "点击选择一个文件夹，工具会自动扫描全部子文件夹");
  EXPECT_EQ(tk(interp, {"bind", QuorvaneApp::kChooseButton, "<<Drop>>"}), "");
}

TEST(FolderChoice, WithDropSupportTheTextsInviteADrop) {
  AppWindow window;
  Tcl_Interp* interp = window.interp();
  EXPECT_TRUE(window.app.drag_enabled());
  EXPECT_EQ(option_of(interp, QuorvaneApp::kChooseButton, "-text"), kChooseText);
  EXPECT_EQ(option_of(interp, QuorvaneApp::kFolderHint, "-text"),
            "点击或拖入一个文件夹，工具会自动扫描全部子文件夹");
}

constexpr const char* kDialog = ".__tk_choosedir";
constexpr const char* kDialogEntry = ".__tk_choosedir.contents.f2.ent";

// Opens the folder dialog from the window's button, runs `look` once the
// dialog has the grab and the keyboard focus, then closes it with Escape.
void look_at_dialog(Tcl_Interp* interp, const std::function<void()>& look) {
  std::unique_ptr<testing::Process> escape;
  testing::WhenShown dialog(
      interp, kDialog,
      [&] {
        look();
        escape = testing::xdotool_async({"key", "Escape"});
      },
      // Reopened, the dialog is mapped before it takes the grab and the
      // focus, and its entry may still be Tk's focus from the last time;
      // the grab tells that it is ready for keys.
      [&] {
        return tk(interp, {"grab", "current"}) == kDialog && tk(interp, {"focus"}) == kDialogEntry;
      });
  testing::click(interp, QuorvaneApp::kChooseButton);
  ASSERT_TRUE(pump_until([&] {
    return dialog.done() && tk(interp, {"winfo", "ismapped", kDialog}) != "1";
  }));
  testing::settle(interp);
}

// The environment's locale for the life of the object.
class Locale {
 public:
  explicit Locale(const char* lang) {
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name,
                          value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    ::setenv("LANG", lang, 1);
  }
  ~Locale() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  Locale(const Locale&) = delete;
  Locale& operator=(const Locale&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(FolderDialog, SpeaksChineseUnderAnEnglishLocaleAndKeepsItsWidthWithALongPath) {
  const Locale locale("C.UTF-8");
  testing::TempDir dir;
  fs::path deep = dir.path();
  for (int i = 0; i < 6; ++i)
    deep /= "二〇二四年度各部门往来文件与会议纪要汇编_第" + std::to_string(i) + "卷";
  fs::create_directories(deep);
  AppWindow window;  // a screen 1280 pixels wide
  Tcl_Interp* interp = window.interp();
  window.select(deep);

  std::map<std::string, std::string> texts;
  int width = 0;
  int right_edge = 0;
  look_at_dialog(interp, [&] {
    for (const char* part : {"f1.lab", "f2.lab", "f2.ok", "f2.cancel"}) {
      texts[part] = option_of(interp, std::string(kDialog) + ".contents." + part, "-text");
    }
    width = std::stoi(tk(interp, {"winfo", "width", kDialog}));
    right_edge =
        std::stoi(tk(interp, {"winfo", "rootx", std::string(kDialog) + ".contents.f2.ok"})) +
        std::stoi(tk(interp, {"winfo", "width", std::string(kDialog) + ".contents.f2.ok"}));
    std::printf("screenshot: %s\n",
                testing::screenshot(interp, "folder-dialog-long-path", kDialog).c_str());
  });
  const std::map<std::string, std::string> expected = {
      {"f1.lab", "目录："}, {"f2.lab", "选择："}, {"f2.ok", "确定"}, {"f2.cancel", "取消"}};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(tk(interp, {"wm", "title", kDialog}), "选择需要体检的文件夹");
  // The path is cut inside its button; the dialog stays well inside the
  // screen, its buttons on it.
  EXPECT_LE(width, 700);
  EXPECT_LE(right_edge, 1280);

  // The window's own boxes answer in Chinese too.
  testing::BoxWatcher boxes(interp);
  std::string ok_text;
  testing::WhenShown box(interp, ".__tk__messagebox",
                         [&] { ok_text = option_of(interp, ".__tk__messagebox.ok", "-text"); });
  window.app.set_selected_folder(dir.write("报告.docx", "x").string());
  ASSERT_TRUE(pump_until([&] { return boxes.boxes().size() == 1; }));
  EXPECT_EQ(ok_text, "确定");
}

TEST_F(FolderChoiceTest, DialogIsToldWhichFolderToListEachTime) {
  // Tk's own dialog otherwise reopens on the folder it showed last, with
  // that folder's listing from then, or a warning when it is gone. The
  // dialog is replaced by a recorder of its words.
  std::vector<std::vector<std::string>> calls;
  tk(interp(), {"rename", "tk_chooseDirectory", "::quorvane_test_real_dialog"});
  TclCommand recorder(interp(), "tk_chooseDirectory", [&](const std::vector<std::string>& args) {
    calls.push_back(args);
    return TCL_OK;
  });
  const auto initial_dir = [&]() -> std::string {
    const std::vector<std::string>& args = calls.back();
    for (size_t i = 0; i + 1 < args.size(); ++i) {
      if (args[i] == "-initialdir") return args[i + 1];
    }
    return "";
  };
  window_.app.choose_folder();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(initial_dir(), platform::path_to_utf8(platform::home_folder()));

  const fs::path chosen = dir_.mkdir("选中的文件夹");
  window_.select(chosen);
  window_.app.choose_folder();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(initial_dir(), resolved(chosen));
  EXPECT_EQ(folder(), resolved(chosen));  // the recorder chose nothing
}

}  // namespace
}  // namespace quorvane::gui
