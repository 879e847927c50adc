// Folder checks off the window thread: a check that blocks (a dead share)
// leaves the window answering, only the newest choice's answer counts, and
// threads stuck in checks are bounded.

#include "quorvane/gui/folder_checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "quorvane/gui/quorvane_app.h"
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

constexpr const char* kPlaceholder = "尚未选择文件夹";
constexpr const char* kChosen = "已选择资料文件夹，可以开始体检";

// A folder check that blocks on the paths it holds, as on a share that does
// not answer, until the test lets them go; then it answers as the real check
// does. Its state is shared with the checks, so a check still blocked when
// the test ends never touches freed memory (the destructor lets all go).
class GatedCheck {
 public:
  ~GatedCheck() { release_all(); }

  void hold(const fs::path& path) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->held.insert(path);
  }
  void release(const fs::path& path) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->held.erase(path);
    state_->changed.notify_all();
  }
  void release_all() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->held.clear();
    state_->changed.notify_all();
  }
  // How many checks have begun so far.
  int entered() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->entered;
  }

  FolderCheck check() const {
    return [state = state_](const fs::path& path) {
      {
        std::unique_lock<std::mutex> lock(state->mutex);
        ++state->entered;
        state->changed.wait(lock, [&] { return state->held.count(path) == 0; });
      }
      return check_folder(path);
    };
  }

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::set<fs::path> held;
    int entered = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Waits, without an event loop, until `done` holds or `testing::kPatience`
// has passed; true when it held.
bool wait_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits until `checks` has an answer for the newest check, and returns it.
std::optional<FolderAnswer> wait_for_answer(FolderChecks& checks) {
  std::optional<FolderAnswer> answer;
  wait_until([&] { return (answer = checks.take_answer()).has_value(); });
  return answer;
}

TEST(FolderChecks, OnlyTheNewestChecksAnswerIsHandedOut) {
  testing::TempDir dir;
  const fs::path older = dir.mkdir("older");
  const fs::path newer = dir.mkdir("newer");
  GatedCheck gate;
  gate.hold(older);
  FolderChecks checks(gate.check());

  checks.start(older);
  checks.start(newer);
  const std::optional<FolderAnswer> answer = wait_for_answer(checks);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->asked, newer);
  EXPECT_EQ(answer->folder, platform::resolve_path(newer));

  gate.release(older);
  ASSERT_TRUE(wait_until([&] { return checks.unanswered() == 0; }));
  EXPECT_FALSE(checks.take_answer().has_value()) << "the stale answer was handed out";

  // forget() drops the answer of a check still running too.
  gate.hold(older);
  checks.start(older);
  checks.forget();
  gate.release(older);
  ASSERT_TRUE(wait_until([&] { return checks.unanswered() == 0; }));
  EXPECT_FALSE(checks.take_answer().has_value());
}

TEST(FolderChecks, ChecksStuckOnADeadShareAreBounded) {
  testing::TempDir dir;
  const fs::path local = dir.mkdir("local");
  GatedCheck gate;
  std::vector<fs::path> dead;
  for (int i = 0; i < static_cast<int>(FolderChecks::kMaxUnanswered); ++i) {
    dead.push_back(dir.path() / ("dead-share-" + std::to_string(i)));
    gate.hold(dead.back());
  }
  FolderChecks checks(gate.check());
  for (const fs::path& path : dead) checks.start(path);
  ASSERT_TRUE(wait_until([&] { return gate.entered() == static_cast<int>(dead.size()); }));
  EXPECT_EQ(checks.unanswered(), FolderChecks::kMaxUnanswered);

  // With every slot stuck, another path is answered at once as not
  // available, without a thread.
  checks.start(local);
  std::optional<FolderAnswer> answer = checks.take_answer();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->asked, local);
  EXPECT_FALSE(answer->folder.has_value());

  // A path whose check still waits takes that check over: no new thread,
  // and its answer counts once it comes.
  checks.start(dead[1]);
  EXPECT_EQ(checks.unanswered(), FolderChecks::kMaxUnanswered);
  gate.release(dead[1]);
  answer = wait_for_answer(checks);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->asked, dead[1]);
  EXPECT_EQ(gate.entered(), static_cast<int>(dead.size()));

  // A slot is free again: a local folder is checked as usual.
  checks.start(local);
  answer = wait_for_answer(checks);
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->folder, platform::resolve_path(local));
}

class BlockingCheckWindowTest : public ::testing::Test {
 protected:
  BlockingCheckWindowTest() : window_(options()) {
    window_.app.set_pump_listener([this] { ++pumps_; });
  }

  QuorvaneApp::Options options() {
    QuorvaneApp::Options options;
    options.folder_check = gate_.check();
    options.scan_job = [](const fs::path&, const std::string&, MessageQueue& messages) {
      messages.put(ScanComplete{});
    };
    return options;
  }

  Tcl_Interp* interp() const { return window_.interp(); }
  std::string folder() const { return window_.var(QuorvaneApp::kFolderVariable); }
  std::string status() const { return window_.var(QuorvaneApp::kStatusVariable); }
  bool start_enabled() const {
    return option_of(interp(), QuorvaneApp::kStartButton, "-cursor") == "hand2";
  }
  // Waits until the message pump has run `runs` more times.
  bool pump_runs(int runs) {
    const int until = pumps_ + runs;
    return pump_until([&] { return pumps_ >= until; });
  }

  testing::TempDir dir_;
  GatedCheck gate_;
  AppWindow window_;
  int pumps_ = 0;
};

TEST_F(BlockingCheckWindowTest, WindowAnswersWhileTheChosenFolderIsChecked) {
  const fs::path slow = dir_.mkdir("slow share");
  gate_.hold(slow);
  window_.app.set_selected_folder(slow.string());  // returns while the check blocks

  ASSERT_TRUE(pump_runs(3)) << "the message pump stopped";
  testing::click(interp(), QuorvaneApp::kCompanyEntry);
  testing::xdotool(interp(), {"type", "Acme"});
  EXPECT_EQ(window_.var(QuorvaneApp::kCompanyVariable), "Acme");
  EXPECT_EQ(folder(), kPlaceholder);
  EXPECT_FALSE(start_enabled());

  gate_.release(slow);
  ASSERT_TRUE(pump_until([&] { return status() == kChosen; }));
  EXPECT_EQ(folder(), platform::path_to_utf8(platform::resolve_path(slow)));
  EXPECT_EQ(option_of(interp(), QuorvaneApp::kPathLabel, "-foreground"), "#172033");
  EXPECT_TRUE(start_enabled());
}

TEST_F(BlockingCheckWindowTest, StaleAnswerDoesNotOverwriteANewerChoice) {
  const fs::path newer = dir_.mkdir("newer");
  struct Case {
    const char* name;
    fs::path older;
  } cases[] = {
      {"older choice is a folder", dir_.mkdir("older")},
      {"older choice is a file", dir_.write("older.docx", "x")},
  };
  BoxWatcher boxes(interp());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gate_.hold(c.older);
    window_.app.set_selected_folder(c.older.string());
    window_.select(newer);

    gate_.release(c.older);
    ASSERT_TRUE(pump_until([&] { return !window_.app.threads_outstanding(); }));
    ASSERT_TRUE(pump_runs(2));
    EXPECT_EQ(folder(), platform::path_to_utf8(platform::resolve_path(newer)));
    EXPECT_EQ(status(), kChosen);
    EXPECT_TRUE(start_enabled());
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().message;
  }
}

TEST_F(BlockingCheckWindowTest, StartChecksTheFolderAgainOffTheWindowThread) {
  const fs::path folder = dir_.mkdir("资料");
  window_.select(folder);
  const fs::path resolved = platform::resolve_path(folder);
  gate_.hold(resolved);

  testing::click(interp(), QuorvaneApp::kStartButton);
  ASSERT_TRUE(pump_runs(3)) << "the message pump stopped";
  // The inputs are off at once; the progress shows once the folder passed.
  EXPECT_EQ(option_of(interp(), QuorvaneApp::kChooseButton, "-cursor"), "arrow");
  EXPECT_FALSE(start_enabled());
  EXPECT_FALSE(testing::is_placed(interp(), QuorvaneApp::kProgress));
  EXPECT_EQ(status(), kChosen);

  gate_.release(resolved);
  ASSERT_TRUE(pump_until([&] { return status() == "体检完成"; }));
  EXPECT_TRUE(pump_until([&] { return start_enabled(); }));
}

}  // namespace
}  // namespace quorvane::gui
