// The scan job seen from the window: Start, live progress, the finished and
// failed states, the output folder and the result buttons.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "quorvane/gui/quorvane_app.h"
#include "quorvane/gui/scan_job.h"
#include "quorvane/gui/tcl_command.h"
#include "quorvane/models/vocabulary.h"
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

// The progress text expected under the bar while a scan runs.
constexpr const char* kRunningHint = "请保持窗口开启，个别文件无法读取不会中断整个体检。";

// A job that puts `before`, then waits until the test lets it go on, then
// runs `then` (the real job when it is empty). Counts its runs.
class HeldJob {
 public:
  // By default nothing is put before the stop and the real scan follows it. The function from
  // job() keeps a pointer to this object, so the object must outlive the worker; the tests declare
  // it before their window for that reason.
  HeldJob(std::vector<ScanMessage> before = {}, ScanJob then = run_scan)
      : before_(std::move(before)), then_(std::move(then)) {}
  ~HeldJob() { release(); }

  // The flag is not reset, so a release made before the job reaches its stop still counts, and
  // later runs of the same job pass without stopping.
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // Atomic because the worker thread counts while the test polls, without taking the mutex.
  int runs() const { return runs_.load(); }

  // Makes the job wait for `let_put` before it puts its first messages.
  void hold_puts() {
    // Has to be called before the scan starts. A job that is already past this gate is not held by
    // it.
    std::lock_guard<std::mutex> lock(mutex_);
    puts_held_ = true;
  }
  void let_put() {
    std::lock_guard<std::mutex> lock(mutex_);
    puts_held_ = false;
    changed_.notify_all();
  }

  // Blocks, without handling any window event, until the job has put
  // every message it was given to put before being released.
  void wait_until_put() {
    // The predicate is checked before the wait, so a call made after the job has put its messages
    // returns at once.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return put_; });
  }

  ScanJob job() {
    return [this](const fs::path& source, const std::string& company, MessageQueue& messages) {
      // Counted ahead of both gates, so runs() shows a job as soon as it starts, even when its
      // puts are held.
      ++runs_;
      {
        // This gate is open unless hold_puts() was called. The lock ends with the block, so the
        // messages are put without holding the mutex.
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !puts_held_; });
      }
      for (const ScanMessage& message : before_) messages.put(message);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // Setting `put_` and waiting for the release happen under one lock. A test woken by the
        // notification can go on only once the wait has given the mutex up, and by then the job is
        // at its stop.
        put_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
      }
      // The lock is gone by now, so release() and wait_until_put() do not block while a long real
      // scan runs here.
      then_(source, company, messages);
    };
  }

 private:
  std::vector<ScanMessage> before_;
  ScanJob then_;
  std::mutex mutex_;
  // One condition variable serves three different conditions, hence notify_all: notify_one could
  // wake a thread that waits for another flag and leave the right one asleep. The three flags
  // below are read and written under `mutex_`.
  std::condition_variable changed_;
  bool released_ = false;
  bool put_ = false;
  bool puts_held_ = false;
  std::atomic<int> runs_{0};
};

// A job that puts `messages` at once.
ScanJob putting(const std::vector<ScanMessage>& messages) {
  // The messages are captured by value because the job runs after this call has returned. The
  // folder and the company name are ignored, so no file is read.
  return [messages](const fs::path&, const std::string&, MessageQueue& queue) {
    for (const ScanMessage& message : messages) queue.put(message);
  };
}

// A small folder of documents to audit.
fs::path fixture_folder(const testing::TempDir& dir, const std::string& name) {
  // Exactly three readable files: the expected steps of 31, 58 and 85 percent and the count of 3
  // in the summary depend on this number.
  dir.write(name + "/制度/考勤制度.txt", "第一条 员工应按时上下班。第二条 迟到三次扣除全勤奖。");
  dir.write(name + "/合同模板.md",
            "# 合同模板\n甲方与乙方就采购事宜达成如下协议，付款方式为转账。");
  dir.write(name + "/产品说明.txt", "产品说明书，包含安装步骤、使用方法和常见问题解答。");
  return dir.path() / name;
}

// `dir_` is declared before `window_`, so the window is destroyed first and the folders it works
// on still exist until then.
class ScanWindowTest : public ::testing::Test {
 protected:
  explicit ScanWindowTest(QuorvaneApp::Options options = {}, int screen_height = 1024)
      : window_(std::move(options), screen_height) {}

  Tcl_Interp* interp() const { return window_.interp(); }
  std::string var(const char* name) const { return window_.var(name); }
  bool placed(const char* path) const { return testing::is_placed(interp(), path); }
  // The cursor stands for the button's state: "hand2" while it can be pressed, "arrow" while it is
  // off.
  bool button_enabled(const char* path) const {
    return option_of(interp(), path, "-cursor") == "hand2";
  }
  // The ttk command instate answers "1" when the widget has the state that is asked for, so this
  // reads the entry's real state and not its looks.
  bool entry_disabled() const {
    return tk(interp(), {QuorvaneApp::kCompanyEntry, "instate", "disabled"}) == "1";
  }
  void choose(const fs::path& folder) {
    window_.select(folder);
    testing::settle(interp());
  }
  // Handles window events until the status line shows the text; without that the worker's messages
  // would not reach the window. False means that the text did not appear in the time allowed.
  bool shows_status(const std::string& status) {
    return pump_until([&] { return var(QuorvaneApp::kStatusVariable) == status; });
  }

  testing::TempDir dir_;
  AppWindow window_;
};

TEST_F(ScanWindowTest, WholeRoadFromStartToTheThreeResults) {
  const fs::path folder = fixture_folder(dir_, "资料 库");
  testing::RecordingOpener opener(dir_.path());
  choose(folder);
  testing::click(interp(), QuorvaneApp::kCompanyEntry);
  testing::xdotool(interp(), {"type", "Acme Co"});
  // What the window shows after each run of the message pump.
  std::vector<std::string> shown;
  // Records the state after each run of the pump, so that short-lived steps are seen which a check
  // at the end would miss.
  window_.app.set_pump_listener([&] {
    shown.push_back(var(QuorvaneApp::kStatusVariable) + " " +
                    var(QuorvaneApp::kProgressPercentVariable));
  });

  testing::click(interp(), QuorvaneApp::kStartButton);
  ASSERT_TRUE(shows_status("体检完成"));
  testing::settle(interp());

  // Every state shown is one the job reports, in the job's order.
  const std::vector<std::string> steps = {"已选择资料文件夹，可以开始体检 0%",
                                          "正在盘点资料 5%",
                                          "正在检查资料能否读取 31%",
                                          "正在检查资料能否读取 58%",
                                          "正在检查资料能否读取 85%",
                                          "正在查找重复资料和多个版本 85%",
                                          "正在整理知识库建议 85%",
                                          "正在生成报告和清单 96%",
                                          "体检完成 100%"};
  // `next` moves forward only and stops on a match, so a state may repeat and steps may be
  // skipped. If 5% is followed by 58%, the 31% entry is passed over, as happens when newer
  // progress overwrites older. A state that goes back to 31% after that finds no match in the rest
  // of the list and fails.
  size_t next = 0;
  for (const std::string& state : shown) {
    while (next < steps.size() && steps[next] != state) ++next;
    ASSERT_LT(next, steps.size()) << "unexpected or out-of-order state: " << state;
  }
  EXPECT_EQ(shown.back(), "体检完成 100%");

  EXPECT_EQ(var(QuorvaneApp::kProgressTextVariable),
            "报告和清单已保存在原资料文件夹的上一级目录。");
  const std::string summary = var(QuorvaneApp::kResultSummaryVariable);
  std::smatch counts;
  // The number of files is known, but the rate, the files to handle and the plans depend on the
  // audit's own rules, so any numbers are accepted for them.
  ASSERT_TRUE(std::regex_match(summary, counts,
                               std::regex("共检查 3 份资料   ·   可直接使用 (\\d+)%   ·   "
                                          "需要处理 (\\d+) 份   ·   建议规划 (\\d+) 个知识库")))
      << summary;
  EXPECT_TRUE(placed(QuorvaneApp::kSummaryLabel));
  EXPECT_TRUE(placed(QuorvaneApp::kActionFrame));
  EXPECT_FALSE(placed(QuorvaneApp::kProgress));
  EXPECT_FALSE(placed(QuorvaneApp::kProgressPercentLabel));
  // Start comes back once the worker has found the folder still there.
  EXPECT_TRUE(pump_until([&] { return button_enabled(QuorvaneApp::kStartButton); }));
  EXPECT_TRUE(button_enabled(QuorvaneApp::kChooseButton));
  EXPECT_FALSE(entry_disabled());

  // The outputs lie in a new folder beside the scanned one.
  ASSERT_TRUE(window_.app.output_folder().has_value());
  const fs::path output = *window_.app.output_folder();
  EXPECT_EQ(output.parent_path(), platform::resolve_path(dir_.path()));
  EXPECT_TRUE(std::regex_match(output.filename().string(),
                               std::regex("Quorvane结果_Acme Co_\\d{8}_\\d{6}")))
      << output;
  const fs::path report = output / "Quorvane报告.html";
  const fs::path rectification = output / "文档整改清单.xlsx";
  const fs::path inventory = output / "完整文档台账.xlsx";
  for (const fs::path& file : {report, rectification, inventory}) {
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
  }
  EXPECT_EQ(window_.app.report_path(), report);

  // Each result button hands the opener exactly one argument: the report's
  // file URI, the workbooks' paths.
  testing::click(interp(), QuorvaneApp::kReportButton);
  // The opener is started as a separate process, so the test waits for its record before the next
  // click. Clicking on at once could mix up the order of the recorded arguments.
  ASSERT_EQ(opener.arguments(1).size(), 1u);
  testing::click(interp(), QuorvaneApp::kRectificationButton);
  ASSERT_EQ(opener.arguments(2).size(), 2u);
  testing::click(interp(), QuorvaneApp::kInventoryButton);
  const std::vector<std::string> expected = {uri_of(report), rectification.string(),
                                             inventory.string()};
  EXPECT_EQ(opener.arguments(3), expected);

  // A button whose file is gone does nothing.
  fs::remove(inventory);
  testing::click(interp(), QuorvaneApp::kInventoryButton);
  testing::click(interp(), QuorvaneApp::kRectificationButton);
  const std::vector<std::string> after = opener.arguments(4);
  // Three arguments from before and the rectification workbook a second time; the click on the
  // removed inventory must add nothing.
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after.back(), rectification.string());
  // (The opener of the missing file would have been started before the
  // last one, so a second is plenty for it to show.)
  EXPECT_EQ(opener.arguments(5, std::chrono::seconds(1)).size(), 4u)
      << "the missing workbook was opened";
}

// The counts go in through a ready-made ScanComplete, which tests the window's line for 1,234
// files without creating any. A window is opened for each case.
TEST(ScanWindow, SummaryLineRoundsTheDirectRateHalfToEven) {
  struct Case {
    int total;
    int ready;
    const char* summary;
  } cases[] = {
      {8, 1, "共检查 8 份资料   ·   可直接使用 12%   ·   需要处理 7 份   ·   建议规划 1 个知识库"},
      {8, 3, "共检查 8 份资料   ·   可直接使用 38%   ·   需要处理 5 份   ·   建议规划 1 个知识库"},
      {1234, 1000,
       "共检查 1,234 份资料   ·   可直接使用 81%   ·   需要处理 234 份   ·   建议规划 1 个知识库"},
      {0, 0, "共检查 0 份资料   ·   可直接使用 0%   ·   需要处理 0 份   ·   建议规划 1 个知识库"},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    scanner::ScanResult result;
    for (int i = 0; i < c.total; ++i) {
      models::FileRecord record;
      // NOT_READY counts as a file to handle, so the number shown is total less ready: 234 of
      // 1,234.
      record.use_status = i < c.ready ? models::READY : models::NOT_READY;
      result.records.push_back(record);
    }
    // The plan named PENDING is left out of the count, so two plans are shown as 1, also when
    // there are no files.
    for (const char* name : {"制度流程库", models::PENDING}) {
      models::KnowledgeBasePlan plan;
      plan.name = name;
      result.knowledge_base_plans.push_back(plan);
    }
    ScanComplete complete;
    complete.counts = scan_counts(result);
    AppWindow window({.scan_job = putting({complete})});
    window.select(dir.path());
    window.app.start_scan();
    ASSERT_TRUE(pump_until([&] { return window.var(QuorvaneApp::kStatusVariable) == "体检完成"; }));
    EXPECT_EQ(window.var(QuorvaneApp::kResultSummaryVariable), c.summary);
    // The label is bound to the variable, so the text checked above is the text on screen.
    EXPECT_EQ(option_of(window.interp(), QuorvaneApp::kSummaryLabel, "-textvariable"),
              QuorvaneApp::kResultSummaryVariable);
  }
}

TEST(ScanWindow, RunningScanDisablesTheInputsAndShowsItsProgress) {
  testing::TempDir dir;
  // The job stops after reporting 45, which keeps the window in its running state for as long as
  // the checks below need.
  HeldJob held({ScanProgress{"正在检查资料能否读取", 45}});
  AppWindow window({.scan_job = held.job()});
  Tcl_Interp* interp = window.interp();
  window.select(fixture_folder(dir, "资料"));
  testing::click(interp, QuorvaneApp::kStartButton);
  ASSERT_TRUE(pump_until(
      [&] { return window.var(QuorvaneApp::kStatusVariable) == "正在检查资料能否读取"; }));

  EXPECT_EQ(window.var(QuorvaneApp::kProgressPercentVariable), "45%");
  EXPECT_EQ(option_of(interp, QuorvaneApp::kProgress, "-value"), "45");
  EXPECT_EQ(window.var(QuorvaneApp::kProgressTextVariable), kRunningHint);
  EXPECT_TRUE(testing::is_placed(interp, QuorvaneApp::kProgress));
  EXPECT_TRUE(testing::is_placed(interp, QuorvaneApp::kProgressPercentLabel));
  EXPECT_EQ(option_of(interp, QuorvaneApp::kChooseButton, "-cursor"), "arrow");
  EXPECT_EQ(option_of(interp, QuorvaneApp::kStartButton, "-cursor"), "arrow");
  EXPECT_EQ(tk(interp, {QuorvaneApp::kCompanyEntry, "instate", "disabled"}), "1");
  EXPECT_TRUE(window.app.scan_running());

  // Neither a second press nor typing reaches anything while it runs.
  testing::click(interp, QuorvaneApp::kStartButton);
  testing::click(interp, QuorvaneApp::kCompanyEntry);
  testing::xdotool(interp, {"type", "x"});
  EXPECT_EQ(window.var(QuorvaneApp::kCompanyVariable), "");
  EXPECT_EQ(held.runs(), 1);
  // The entry shows that it takes no input: its field is greyed.
  const testing::Point entry = testing::centre_of(interp, QuorvaneApp::kCompanyEntry);
  // Five pixels in from the left edge at half height lies between the entry's border and its text,
  // which starts at 10 or later, so the pixel shows the plain field colour.
  const testing::Point inside{
      std::stoi(tk(interp, {"winfo", "rootx", QuorvaneApp::kCompanyEntry})) + 5, entry.y};
  // The pointer was last on the entry. It is moved away so that neither its image nor a hover
  // effect can change the pixel that is read.
  testing::move_to(interp, testing::Point{1270, 1010});
  EXPECT_EQ(testing::screen_pixel(inside), 0xEEF2F7u);
  held.release();
  // After the release the job goes on with the real scan of the fixture folder, since no other
  // `then` was given.
  ASSERT_TRUE(pump_until([&] { return window.var(QuorvaneApp::kStatusVariable) == "体检完成"; }));
  // The worker posts its end before its thread returns: the window shows the
  // end first, and the scan counts as running until the thread is done.
  EXPECT_TRUE(pump_until([&] { return !window.app.scan_running(); }));
  testing::settle(interp);
  EXPECT_EQ(testing::screen_pixel(inside), 0xFFFFFFu);
  // Typed text keeps off the entry's left border.
  Tcl_SetVar2(interp, QuorvaneApp::kCompanyVariable, nullptr, "Acme", TCL_GLOBAL_ONLY);
  testing::settle(interp);
  const std::vector<std::string> first_char =
      tcl_call_list(interp, {QuorvaneApp::kCompanyEntry, "bbox", 0});
  ASSERT_EQ(first_char.size(), 4u);
  EXPECT_GE(std::stoi(first_char[0]), 10);
}

TEST(ScanWindow, ManyProgressReportsReachTheWindowAsFewWithTheLastOneShown) {
  testing::TempDir dir;
  constexpr int kReports = 100000;
  // Every report after every file, as on a big share; the last one stays
  // on screen while the job is held.
  std::vector<ScanMessage> reports;
  reports.reserve(kReports);
  for (int i = 1; i < kReports; ++i) {
    // The percents run from 5 to 84 and start over after 80 reports, so none of them can be taken
    // for the last report, which has another phase and 85.
    reports.push_back(ScanProgress{"正在检查资料能否读取", 5 + i % 80});
  }
  reports.push_back(ScanProgress{"正在查找重复资料和多个版本", 85});
  // The second argument replaces the real scan by a bare end: only the messages matter here, and
  // the selected folder is empty.
  HeldJob held(std::move(reports), putting({ScanComplete{}}));
  AppWindow window({.scan_job = held.job()});
  Tcl_Interp* interp = window.interp();
  // Counts the window's writes of the status line: one per progress
  // message it handles.
  int status_writes = 0;
  // The command has to exist before the trace below names it. Tcl appends the variable's name and
  // the operation to the call; both are ignored and only the call is counted.
  TclCommand count_writes(interp, "::quorvane_test_count_status",
                          [&](const std::vector<std::string>&) {
                            ++status_writes;
                            return TCL_OK;
                          });
  tk(interp, {"trace", "add", "variable", QuorvaneApp::kStatusVariable, "write",
              "::quorvane_test_count_status"});
  window.select(dir.path());
  // Held before the click, so that the worker cannot put a report while the window is still
  // handling events from that click.
  held.hold_puts();
  testing::click(interp, QuorvaneApp::kStartButton);
  // All reports are put while the window handles no event; they must
  // then reach it as one or two writes.
  status_writes = 0;
  held.let_put();
  // This blocks the thread that handles the window's events, so the window cannot take a report
  // until the last one is in the queue. Using pump_until here would let it take some in between
  // and raise the count.
  held.wait_until_put();

  ASSERT_TRUE(pump_until(
      [&] { return window.var(QuorvaneApp::kStatusVariable) == "正在查找重复资料和多个版本"; }));
  EXPECT_EQ(window.var(QuorvaneApp::kProgressPercentVariable), "85%");
  EXPECT_EQ(option_of(interp, QuorvaneApp::kProgress, "-value"), "85");
  EXPECT_LE(status_writes, 2) << "progress was not coalesced";
  held.release();
  ASSERT_TRUE(pump_until([&] { return window.var(QuorvaneApp::kStatusVariable) == "体检完成"; }));
  // Removed while the command still exists. `count_writes` is destroyed before the window, and a
  // later write of the status line would then call a command that is gone.
  tk(interp, {"trace", "remove", "variable", QuorvaneApp::kStatusVariable, "write",
              "::quorvane_test_count_status"});
}

TEST(ScanWindow, StartPressedTwiceQuicklyStartsOneWorker) {
  testing::TempDir dir;
  // Held so that the first scan is still running when the second press arrives. If it had already
  // ended, a second scan would be a proper start and the count would say nothing.
  HeldJob held;
  AppWindow window({.scan_job = held.job()});
  Tcl_Interp* interp = window.interp();
  window.select(fixture_folder(dir, "资料"));
  const testing::Point start = testing::centre_of(interp, QuorvaneApp::kStartButton);
  // Both clicks come from one xdotool call, one millisecond apart. Two calls to the helper would
  // leave the window time to switch the button off in between.
  testing::xdotool(interp, {"mousemove", std::to_string(start.x), std::to_string(start.y), "click",
                            "--repeat", "2", "--delay", "1", "1"});
  ASSERT_TRUE(pump_until([&] { return held.runs() == 1; }));
  held.release();
  ASSERT_TRUE(pump_until([&] { return window.var(QuorvaneApp::kStatusVariable) == "体检完成"; }));
  // Checked again after the end, because the count was 1 above before the second press had surely
  // been handled.
  EXPECT_EQ(held.runs(), 1);
}

TEST(ScanWindow, FailureShowsTheErrorBoxAndFreesTheInputs) {
  testing::TempDir dir;
  QuorvaneApp::Options options;
  // Progress of 50 comes before the failure, so that the return to 0% checked below is a real
  // change if the window shows it, and not just the starting value.
  options.scan_job = putting({ScanProgress{"正在检查资料能否读取", 50}, ScanFailure{"磁盘已满"}});
  AppWindow window(options);
  Tcl_Interp* interp = window.interp();
  window.select(dir.path());
  // The watcher is set up before the click, so that it is in place when the failure raises its
  // box.
  BoxWatcher boxes(interp);
  testing::click(interp, QuorvaneApp::kStartButton);
  ASSERT_TRUE(pump_until([&] { return boxes.boxes().size() == 1; }));
  testing::settle(interp);

  EXPECT_EQ(boxes.boxes()[0].title, "Quorvane工具");
  EXPECT_EQ(boxes.boxes()[0].icon, "error");
  EXPECT_EQ(boxes.boxes()[0].message, "体检过程中遇到问题：\n磁盘已满");
  EXPECT_EQ(window.var(QuorvaneApp::kStatusVariable), "体检未完成");
  EXPECT_EQ(window.var(QuorvaneApp::kProgressPercentVariable), "0%");
  EXPECT_EQ(option_of(interp, QuorvaneApp::kProgress, "-value"), "0");
  EXPECT_EQ(window.var(QuorvaneApp::kProgressTextVariable),
            "请检查文件夹是否可以访问，然后重新尝试。");
  EXPECT_TRUE(testing::is_placed(interp, QuorvaneApp::kProgress));
  EXPECT_FALSE(testing::is_placed(interp, QuorvaneApp::kSummaryLabel));
  EXPECT_FALSE(testing::is_placed(interp, QuorvaneApp::kActionFrame));
  // Start is waited for, not read once: it comes back only after the folder has been checked
  // again, which can be later than the box.
  EXPECT_TRUE(pump_until(
      [&] { return option_of(interp, QuorvaneApp::kStartButton, "-cursor") == "hand2"; }));
  EXPECT_EQ(option_of(interp, QuorvaneApp::kChooseButton, "-cursor"), "hand2");
  EXPECT_EQ(tk(interp, {QuorvaneApp::kCompanyEntry, "instate", "disabled"}), "0");
  EXPECT_FALSE(window.app.output_folder().has_value());
}

TEST(ScanWindow, FolderThatVanishesAfterStartEndsInTheErrorBox) {
  testing::TempDir dir;
  const fs::path folder = fixture_folder(dir, "资料");
  ScanJob vanish_then_scan = [](const fs::path& source, const std::string& company,
                                MessageQueue& messages) {
    // The folder is removed on the worker, once the job has been started and the window's own
    // check of the folder is passed. The failure therefore comes from the scan itself.
    fs::remove_all(source);
    run_scan(source, company, messages);
  };
  AppWindow window({.scan_job = vanish_then_scan});
  window.select(folder);
  BoxWatcher boxes(window.interp());
  testing::click(window.interp(), QuorvaneApp::kStartButton);
  ASSERT_TRUE(pump_until([&] { return boxes.boxes().size() == 1; }));
  EXPECT_EQ(window.var(QuorvaneApp::kStatusVariable), "体检未完成");
  // Only the start of the message is compared: the window's heading followed by the scan's own
  // text. What comes after the colon is printed if the check fails.
  EXPECT_EQ(boxes.boxes()[0].message.rfind("体检过程中遇到问题：\n找不到待体检文件夹：", 0), 0u)
      << boxes.boxes()[0].message;
  // The folder is gone, so Start stays off.
  EXPECT_EQ(option_of(window.interp(), QuorvaneApp::kStartButton, "-cursor"), "arrow");
}

TEST(ScanWindow, FolderThatVanishedBeforeStartIsRefused) {
  testing::TempDir dir;
  const fs::path folder = dir.mkdir("资料");
  // Used only for its counter, which has to stay at 0: a refused start must not reach the job.
  HeldJob held;
  AppWindow window({.scan_job = held.job()});
  // Selected while it still exists; a folder that is already gone would be turned down at the
  // selection and Start would not be tested.
  window.select(folder);
  fs::remove(folder);
  BoxWatcher boxes(window.interp());
  testing::click(window.interp(), QuorvaneApp::kStartButton);
  ASSERT_TRUE(pump_until([&] { return boxes.boxes().size() == 1; }));
  EXPECT_EQ(boxes.boxes()[0].icon, "error");
  EXPECT_EQ(boxes.boxes()[0].message, "请选择一个有效的资料文件夹。");
  // A refusal leaves the window as it was before the press: the old status line, and no progress
  // bar.
  EXPECT_EQ(window.var(QuorvaneApp::kStatusVariable), "已选择资料文件夹，可以开始体检");
  EXPECT_FALSE(testing::is_placed(window.interp(), QuorvaneApp::kProgress));
  EXPECT_EQ(held.runs(), 0);
}

// The output folder's name part for `epoch_seconds`, as local time.
std::string time_stamp(int64_t epoch_seconds) {
  const platform::LocalTime t = platform::local_time(epoch_seconds);
  char text[32];
  // The numbers are padded with zeros, so second 9 becomes "09" and the text is 15 characters long
  // for a four-digit year. It must match the form the export uses, or the folders made from it
  // would block nothing.
  std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

TEST(ScanWindow, SecondRunInTheSameSecondGetsASuffix) {
  testing::TempDir dir;
  const fs::path folder = fixture_folder(dir, "资料");
  // The second run waits until the test has seen the window at its start.
  std::atomic<int> runs{0};
  std::atomic<bool> go_on{false};
  ScanJob second_waits = [&](const fs::path& source, const std::string& company,
                             MessageQueue& messages) {
    // The first run passes straight through. The counter is raised and compared in one step, so
    // just the second run waits.
    if (++runs == 2) {
      while (!go_on) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run_scan(source, company, messages);
  };
  AppWindow window({.scan_job = second_waits});
  Tcl_Interp* interp = window.interp();
  window.select(folder);
  // Started by a direct call, without the mouse; the button itself is covered by other tests.
  window.app.start_scan();
  ASSERT_TRUE(pump_until([&] { return window.var(QuorvaneApp::kStatusVariable) == "体检完成"; }));
  const fs::path first = *window.app.output_folder();

  // Every name of the coming minute is taken as by a first run in that
  // second, so the second run gets "_2" whenever it runs.
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  // The range goes from one second back to 59 ahead, 61 names in all. The second run has to choose
  // its name within that time. A name that the first run already created is no problem, since
  // create_directories accepts an existing folder.
  for (int64_t second = now - 1; second < now + 60; ++second) {
    // Without a company name the scanned folder's name is used, so the blocked names carry "资料",
    // just as the export builds them.
    fs::create_directories(first.parent_path() / ("Quorvane结果_资料_" + time_stamp(second)));
  }
  window.app.start_scan();
  // A new Start forgets the previous result as soon as the worker has found
  // the folder.
  ASSERT_TRUE(pump_until([&] { return !testing::is_placed(interp, QuorvaneApp::kSummaryLabel); }));
  EXPECT_FALSE(window.app.output_folder().has_value());
  EXPECT_EQ(window.var(QuorvaneApp::kResultSummaryVariable), "");
  EXPECT_TRUE(testing::is_placed(interp, QuorvaneApp::kProgress));
  go_on = true;
  ASSERT_TRUE(pump_until([&] { return window.app.output_folder().has_value(); }));
  // The pattern must match the whole name, so "_2" has to be its end and a name without a suffix
  // fails.
  EXPECT_TRUE(std::regex_match(window.app.output_folder()->filename().string(),
                               std::regex("Quorvane结果_资料_\\d{8}_\\d{6}_2")))
      << *window.app.output_folder();
  EXPECT_TRUE(fs::is_regular_file(*window.app.report_path()));
}

TEST(ScanWindow, ChoosingAfterAScanHidesItsResult) {
  // Each choice after a finished scan; a refused one shows the warning box.
  struct Case {
    const char* name;
    // Each choice is made by a function, because the temporary folder it lives in is created anew
    // for each case.
    std::function<fs::path(const testing::TempDir&)> choice;
    bool accepted;
  } cases[] = {
      {"another folder", [](const testing::TempDir& d) { return d.mkdir("其他资料"); }, true},
      {"the same folder", [](const testing::TempDir& d) { return d.path() / "资料"; }, true},
      {"a file", [](const testing::TempDir& d) { return d.write("报告.docx", "x"); }, false},
      {"a vanished folder",
       [](const testing::TempDir& d) {
         const fs::path gone = d.mkdir("已删除");
         fs::remove(gone);
         return gone;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const fs::path folder = fixture_folder(dir, "资料");
    // The choice is prepared before the scan. The vanished folder is created and removed again,
    // which leaves a well-formed path with nothing behind it.
    const fs::path chosen = c.choice(dir);
    AppWindow window(
        {.scan_job = putting({ScanProgress{"正在检查资料能否读取", 50}, ScanComplete{}})});
    Tcl_Interp* interp = window.interp();
    window.select(folder);
    window.app.start_scan();
    // The status text can change before Tk has drawn the result, so the test also waits for the
    // report button to be mapped. Otherwise the check for hidden widgets below could pass without
    // their having been shown.
    ASSERT_TRUE(pump_until([&] {
      return window.var(QuorvaneApp::kStatusVariable) == "体检完成" &&
             tk(interp, {"winfo", "ismapped", QuorvaneApp::kReportButton}) == "1";
    }));
    ASSERT_TRUE(window.app.output_folder().has_value());

    BoxWatcher boxes(interp);
    if (c.accepted) {
      window.select(chosen);
    } else {
      // The refused path is given to the window directly and the warning is waited for, since this
      // choice does not become the selected folder.
      window.app.set_selected_folder(chosen.string());
      ASSERT_TRUE(pump_until([&] { return boxes.boxes().size() == 1; }));
      EXPECT_EQ(boxes.boxes()[0].icon, "warning");
      // A refused choice keeps the earlier folder, shown as its resolved path, but the old result
      // is still cleared by the checks that follow.
      EXPECT_EQ(window.var(QuorvaneApp::kFolderVariable),
                platform::path_to_utf8(platform::resolve_path(folder)));
    }
    testing::settle(interp);

    for (const char* shown : {QuorvaneApp::kSummaryLabel, QuorvaneApp::kActionFrame,
                              QuorvaneApp::kReportButton, QuorvaneApp::kRectificationButton,
                              QuorvaneApp::kInventoryButton, QuorvaneApp::kProgress}) {
      // ismapped tells whether the widget is on screen, so a button also counts as hidden when
      // only the frame around it was taken away.
      EXPECT_EQ(tk(interp, {"winfo", "ismapped", shown}), "0") << shown;
    }
    EXPECT_EQ(window.var(QuorvaneApp::kResultSummaryVariable), "");
    EXPECT_FALSE(window.app.output_folder().has_value());
    EXPECT_FALSE(window.app.report_path().has_value());
    EXPECT_FALSE(window.app.inventory_path().has_value());
    // Both kinds of choice end in the same state: a refusal also leaves a valid folder selected,
    // so the window is ready for a new scan.
    EXPECT_EQ(window.var(QuorvaneApp::kStatusVariable), "已选择资料文件夹，可以开始体检");
    EXPECT_EQ(window.var(QuorvaneApp::kProgressTextVariable),
              "所有资料仅在本机处理，不上传、不修改、不删除任何文件");
    EXPECT_TRUE(pump_until(
        [&] { return option_of(interp, QuorvaneApp::kStartButton, "-cursor") == "hand2"; }));
  }
}

}  // namespace
}  // namespace quorvane::gui
