// The program itself, started as a user starts it: its window opens, and
// closing the window ends the process with status 0, also in the middle of
// a scan.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/gui/window_harness.h"
#include "tests/support/temp_dir.h"

namespace quorvane::gui {
namespace {

namespace fs = std::filesystem;
using testing::Process;
using namespace std::chrono_literals;

// Runs xdotool to its end (without a Tk event loop of our own) and returns
// what it printed.
std::string run_xdotool(const testing::TempDir& dir, const std::vector<std::string>& args) {
  const fs::path output = dir.path() / "xdotool.out";
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  Process tool(argv, output);
  if (!tool.wait(testing::kPatience)) return "";
  std::ifstream in(output);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text;
}

// Waits up to PATIENCE for `done`.
template <typename Predicate>
bool wait_for(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

int thread_count(pid_t pid) {
  int count = 0;
  std::error_code ec;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", ec), end;
       !ec && it != end; it.increment(ec)) {
    ++count;
  }
  return count;
}

// The program on a private X server, with the sanitizers' known Xft leak
// suppressed in sanitizer builds.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::XServer::of_size(1280, 1024).use();
    const char* options = std::getenv("LSAN_OPTIONS");
    ::setenv("LSAN_OPTIONS",
             ((options != nullptr ? std::string(options) + ":" : std::string()) +
              "suppressions=" QUORVANE_SOURCE_DIR "/tests/gui/lsan_suppressions.txt")
                 .c_str(),
             1);
    program_ = std::make_unique<Process>(std::vector<std::string>{QUORVANE_PROGRAM});
    const std::string found =
        run_xdotool(dir_, {"search", "--sync", "--onlyvisible", "--classname", "quorvane"});
    ASSERT_FALSE(found.empty()) << "the window did not open";
    window_ = std::stoul(found.substr(0, found.find('\n')));
  }

  // The program's exit status once it has ended, or -1 when it is still
  // running after PATIENCE.
  int exit_status() {
    if (!program_->wait(testing::kPatience)) return -1;
    return WIFEXITED(program_->status()) ? WEXITSTATUS(program_->status()) : 128;
  }

  testing::TempDir dir_;
  std::unique_ptr<Process> program_;
  unsigned long window_ = 0;
};

TEST_F(ProgramTest, OpensItsWindowAndEndsWithZeroWhenItIsClosed) {
  const std::string geometry = run_xdotool(dir_, {"getwindowgeometry", std::to_string(window_)});
  EXPECT_NE(geometry.find("Geometry: 900x860"), std::string::npos) << geometry;
  testing::request_close(window_);
  EXPECT_EQ(exit_status(), 0);
}

TEST_F(ProgramTest, ClosingTheWindowDuringAScanEndsTheProcessAtOnce) {
  // Enough files that the scan is still reading when the window closes.
  const fs::path folder = dir_.mkdir("docs");
  for (int i = 0; i < 20000; ++i) {
    fs::create_directories(folder / ("d" + std::to_string(i % 100)));
    std::ofstream(folder / ("d" + std::to_string(i % 100)) / ("f" + std::to_string(i) + ".txt"))
        << "第" << i << "份资料，内容包括制度流程和合同条款。";
  }
  // The start-up forces the keyboard focus to the window; from there the
  // keyboard reaches the folder button, its dialog and the start button.
  ASSERT_TRUE(wait_for([&] {
    const std::string focus = run_xdotool(dir_, {"getwindowfocus", "-f"});
    return !focus.empty() && std::stoul(focus) == window_;
  })) << "the window did not take the keyboard focus";
  run_xdotool(dir_, {"key", "Tab", "space"});
  const std::string dialog =
      run_xdotool(dir_, {"search", "--sync", "--onlyvisible", "--class", "TkChooseDir"});
  ASSERT_FALSE(dialog.empty()) << "the folder dialog did not open";
  run_xdotool(dir_, {"type", "--delay", "5", folder.string()});
  run_xdotool(dir_, {"key", "Return", "Return"});
  ASSERT_TRUE(wait_for([&] {
    return run_xdotool(dir_, {"search", "--onlyvisible", "--class", "TkChooseDir"}).empty();
  })) << "the folder dialog did not close";
  const int threads_before = thread_count(program_->pid());
  run_xdotool(dir_, {"key", "Tab", "Tab", "space"});
  ASSERT_TRUE(wait_for([&] { return thread_count(program_->pid()) > threads_before; }))
      << "the scan did not start";

  testing::request_close(window_);
  EXPECT_EQ(exit_status(), 0);
  // The scan had not got as far as its outputs.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir_.path())) {
    EXPECT_FALSE(fs::exists(entry.path() / "完整文档台账.xlsx")) << entry.path();
  }
}

}  // namespace
}  // namespace quorvane::gui
