// The scan job without a window: its messages, its percents, its failures
// and the summary line made of its result.

#include "quorvane/gui/scan_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "quorvane/models/vocabulary.h"
#include "quorvane/platform/platform.h"
#include "tests/support/temp_dir.h"

namespace quorvane::gui {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Runs the real job, recording every message it makes.
std::vector<ScanMessage> run_recorded(const fs::path& source, const std::string& company) {
  // The callback appends straight to this vector, so no MessageQueue stands between the job and
  // the test and no progress is overwritten. Tests that compare the exact sequence of steps need
  // this form; going through run_scan and drain would leave just the latest progress of each
  // stretch.
  std::vector<ScanMessage> messages;
  run_scan_reporting(source, company,
                     [&messages](ScanMessage message) { messages.push_back(std::move(message)); });
  return messages;
}

// Takes until the queue hands back nothing and does not wait for more. With a putting thread still
// at work, one call returns what has arrived so far and the caller has to drain again.
std::vector<ScanMessage> drain(MessageQueue& queue) {
  std::vector<ScanMessage> messages;
  while (std::optional<ScanMessage> message = queue.try_take()) {
    messages.push_back(std::move(*message));
  }
  return messages;
}

// Picks the progress messages out of the sequence as pairs of phase and percent. Order and repeats
// are kept, so two steps at the same percent stay two entries.
std::vector<std::pair<std::string, int>> progress_of(const std::vector<ScanMessage>& messages) {
  std::vector<std::pair<std::string, int>> steps;
  for (const ScanMessage& message : messages) {
    if (const auto* progress = std::get_if<ScanProgress>(&message)) {
      steps.emplace_back(progress->phase, progress->percent);
    }
  }
  return steps;
}

// With 999 of 1000, 79.92 is cut to 79 and gives 84. With 8 of 8 the formula gives 5 + 80 = 85, so
// the limit of 90 matters once current exceeds total: 12 of 8 would give 125. A total of 0 would
// divide by zero and is answered with 10 instead.
TEST(ProgressPercent, MapsScannerReportsToPercents) {
  struct Case {
    int64_t current;
    int64_t total;
    int percent;
  } cases[] = {
      {0, 0, 10}, {3, 0, 10},                    // nothing to read
      {0, 8, 5},  {1, 8, 15},      {3, 8, 35},   // 5 + floor(i * 80 / n)
      {7, 8, 75}, {8, 8, 85},      {1, 3, 31},   // 26.67 is cut to 26
      {2, 3, 58}, {999, 1000, 84}, {12, 8, 90},  // never beyond 90
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progress_percent(c.current, c.total), c.percent) << c.current << "/" << c.total;
  }
}

// Makes a result with just the fields the summary is tested on: the first `ready` records are
// READY, the rest NEEDS_WORK, and the plans carry nothing but a name. A `ready` of 0 makes no
// record usable.
scanner::ScanResult result_with(int total, int ready, const std::vector<std::string>& plan_names) {
  scanner::ScanResult result;
  for (int i = 0; i < total; ++i) {
    models::FileRecord record;
    record.use_status = i < ready ? models::READY : models::NEEDS_WORK;
    result.records.push_back(record);
  }
  for (const std::string& name : plan_names) {
    models::KnowledgeBasePlan plan;
    plan.name = name;
    result.knowledge_base_plans.push_back(plan);
  }
  return result;
}

// The files to handle are the total less the ready ones, and a plan named PENDING is not counted,
// so {"制度流程库", PENDING} gives 1. The rate is ready / total as a whole percent with halves going to
// the even neighbour: 1000 of 1234 is 81.04 and shows 81. An empty result shows 0% rather than
// dividing by zero.
TEST(ResultSummary, CountsRateAndPlans) {
  struct Case {
    int total;
    int ready;
    std::vector<std::string> plans;
    const char* summary;
  } cases[] = {
      {8,
       1,
       {"制度流程库", models::PENDING},  // 12.5 rounds to the even 12
       "共检查 8 份资料   ·   可直接使用 12%   ·   需要处理 7 份   ·   建议规划 1 个知识库"},
      {8,
       3,
       {"制度流程库", "产品资料库"},  // 37.5 rounds to 38
       "共检查 8 份资料   ·   可直接使用 38%   ·   需要处理 5 份   ·   建议规划 2 个知识库"},
      {1234,
       1000,
       {"A", "B", "C"},
       "共检查 1,234 份资料   ·   可直接使用 81%   ·   需要处理 234 份   ·   建议规划 3 个知识库"},
      {200,
       1,
       {},  // 0.5 rounds to the even 0
       "共检查 200 份资料   ·   可直接使用 0%   ·   需要处理 199 份   ·   建议规划 0 个知识库"},
      {200,
       3,
       {},  // 1.5 rounds to the even 2
       "共检查 200 份资料   ·   可直接使用 2%   ·   需要处理 197 份   ·   建议规划 0 个知识库"},
      {0,
       0,
       {models::PENDING},
       "共检查 0 份资料   ·   可直接使用 0%   ·   需要处理 0 份   ·   建议规划 0 个知识库"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(result_summary(scan_counts(result_with(c.total, c.ready, c.plans))), c.summary);
  }
}

// A message as a short text, to compare sequences of them.
std::string describe(const ScanMessage& message) {
  // The kinds are tried one by one and the last is taken with std::get, which throws
  // std::bad_variant_access for anything but FolderRechecked. A kind added to ScanMessage
  // therefore needs its own line here.
  if (std::holds_alternative<ScanStarted>(message)) return "started";
  if (std::holds_alternative<ScanRefused>(message)) return "refused";
  if (const auto* progress = std::get_if<ScanProgress>(&message)) {
    return progress->phase + " " + std::to_string(progress->percent);
  }
  if (std::holds_alternative<ScanComplete>(message)) return "complete";
  if (const auto* failure = std::get_if<ScanFailure>(&message)) return "error " + failure->message;
  return "rechecked " + std::get<FolderRechecked>(message).folder;
}

// In the third case progress 5 is replaced by 96, which is still handed out ahead of "complete".
// The recheck behind the end comes through, because the end shuts out later progress and later
// ends but not a FolderRechecked.
TEST(MessageQueue, KeepsTheLatestProgressAndEveryOtherMessageInOrder) {
  struct Case {
    const char* name;
    std::vector<ScanMessage> put;
    std::vector<std::string> taken;
  } cases[] = {
      {"empty", {}, {}},
      {"progress is overwritten by newer progress",
       {ScanStarted{}, ScanProgress{"a", 5}, ScanProgress{"b", 10}, ScanProgress{"c", 15}},
       {"started", "c 15"}},
      {"progress before the end is taken before it",
       {ScanProgress{"a", 5}, ScanProgress{"b", 96}, ScanComplete{}, FolderRechecked{"/x", true}},
       {"b 96", "complete", "rechecked /x"}},
      {"the job ends once; progress and ends after it are dropped",
       {ScanProgress{"a", 5}, ScanFailure{"first"}, ScanProgress{"c", 10}, ScanComplete{},
        ScanFailure{"second"}},
       {"a 5", "error first"}},
      {"a refusal", {ScanRefused{}}, {"refused"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageQueue queue;
    // Everything is put before anything is taken, which gives the queue the chance to overwrite
    // progress. The next test takes in between.
    for (const ScanMessage& message : c.put) queue.put(message);
    std::vector<std::string> taken;
    for (const ScanMessage& message : drain(queue)) taken.push_back(describe(message));
    EXPECT_EQ(taken, c.taken);
  }
}

// The first drain empties the progress slot, so "b" is new progress and not a replacement for "a".
// It has to come out although "a" was already delivered.
TEST(MessageQueue, TakesBetweenPutsSeeEachNewProgressOnce) {
  MessageQueue queue;
  queue.put(ScanProgress{"a", 5});
  ASSERT_EQ(drain(queue).size(), 1u);
  EXPECT_TRUE(drain(queue).empty());  // taken progress is not handed out again
  queue.put(ScanProgress{"b", 6});
  queue.put(ScanComplete{});
  const std::vector<ScanMessage> messages = drain(queue);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(describe(messages[0]), "b 6");
  EXPECT_EQ(describe(messages[1]), "complete");
}

TEST(MessageQueue, ManyReportsFromAnotherThreadArriveAsFewWithTheLastOneLast) {
  MessageQueue queue;
  constexpr int kReports = 100000;
  std::thread worker([&queue] {
    // The percent serves as a running number here, far beyond 100, so that the reader can check
    // both the order and which report was the last.
    for (int i = 1; i <= kReports; ++i) queue.put(ScanProgress{"step", i});
    queue.put(ScanFailure{"end"});
  });
  std::vector<int> seen;
  bool ended = false;
  // The loop ends on the failure, which the worker puts last. The check of `ended` also catches
  // progress that follows the end within the same drain.
  while (!ended) {
    for (const ScanMessage& message : drain(queue)) {
      if (const auto* progress = std::get_if<ScanProgress>(&message)) {
        EXPECT_FALSE(ended) << "progress after the end";
        seen.push_back(progress->percent);
      } else {
        ended = true;
      }
    }
    // The pause lets the worker put many reports between two takes, so that there is something to
    // overwrite.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), kReports);
  // Sorted numbers show that no older report came after a newer one. Fewer numbers than reports
  // show that some were overwritten instead of queued.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_LT(seen.size(), static_cast<size_t>(kReports));
}

// Three files make the reading steps 31, 58 and 85: 5 plus 80/3, 160/3 and 240/3, each cut to a
// whole number. The two steps after reading stay at 85 and the export reports 96.
TEST(RunScan, ReportsEachStepThenTheResultAndItsOutputsBesideTheFolder) {
  TempDir dir;
  dir.write("资料/制度/考勤制度.txt", "第一条 员工应按时上下班。第二条 迟到三次扣除全勤奖。");
  dir.write("资料/合同.md", "# 合同模板\n甲方与乙方就采购事宜达成如下协议。");
  dir.write("资料/说明.txt", "产品说明书，包含安装步骤和常见问题。");
  const std::vector<ScanMessage> messages = run_recorded(dir.path() / "资料", "远山 科技");
  ASSERT_FALSE(messages.empty());
  const auto* complete = std::get_if<ScanComplete>(&messages.back());
  // The streamed part is evaluated only when the assertion fails, so std::get is not reached on a
  // complete scan.
  ASSERT_NE(complete, nullptr) << std::get<ScanFailure>(messages.back()).message;
  const std::vector<std::pair<std::string, int>> expected = {
      {"正在盘点资料", 5},
      {"正在检查资料能否读取", 31},
      {"正在检查资料能否读取", 58},
      {"正在检查资料能否读取", 85},
      {"正在查找重复资料和多个版本", 85},
      {"正在整理知识库建议", 85},
      {"正在生成报告和清单", 96},
  };
  EXPECT_EQ(progress_of(messages), expected);
  EXPECT_EQ(complete->counts.total_files, 3);
  // The job reports its output under the resolved path, so the temporary folder is resolved too
  // before the two are compared; it may be reached through a symbolic link.
  const fs::path parent = platform::resolve_path(dir.path());
  EXPECT_EQ(complete->output_folder.parent_path(), parent);
  // The time of the run is not known here, so the pattern fixes only the shape of the name: the
  // company with its space kept, eight digits for the day and six for the time.
  EXPECT_TRUE(std::regex_match(complete->output_folder.filename().string(),
                               std::regex("Quorvane结果_远山 科技_\\d{8}_\\d{6}")))
      << complete->output_folder;
  for (const fs::path& file : {complete->report, complete->rectification, complete->inventory}) {
    EXPECT_EQ(file.parent_path(), complete->output_folder);
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
  }
  EXPECT_EQ(complete->report.filename().string(), "Quorvane报告.html");
  EXPECT_EQ(complete->rectification.filename().string(), "文档整改清单.xlsx");
  EXPECT_EQ(complete->inventory.filename().string(), "完整文档台账.xlsx");
}

TEST(RunScan, EmptyFolderStaysAtTenUntilTheExport) {
  TempDir dir;
  const fs::path empty = dir.mkdir("空文件夹");
  const std::vector<ScanMessage> messages = run_recorded(empty, "");
  ASSERT_TRUE(std::holds_alternative<ScanComplete>(messages.back()));
  std::vector<int> percents;
  for (const auto& step : progress_of(messages)) percents.push_back(step.second);
  // A total of 0 gives 10 for the steps before the export, including the first one, which starts
  // at 5 when there are files.
  EXPECT_EQ(percents, (std::vector<int>{10, 10, 10, 96}));
  // Without a company name the output folder is named after the scanned one.
  EXPECT_EQ(std::get<ScanComplete>(messages.back())
                .output_folder.filename()
                .string()
                .rfind("Quorvane结果_空文件夹_", 0),
            0u);
}

TEST(RunScan, FailureEndsTheJobWithItsMessage) {
  TempDir dir;
  const fs::path file = dir.write("报告.docx", "x");
  struct Case {
    fs::path source;
    std::string message_start;
  } cases[] = {
      {dir.path() / "不存在", "找不到待体检文件夹："},
      {file, "请选择文件夹，而不是文件："},
  };
  for (const Case& c : cases) {
    MessageQueue queue;
    run_scan(c.source, "", queue);
    const std::vector<ScanMessage> messages = drain(queue);
    // A single message means that neither a start nor any progress was put before the failure: the
    // queue would have handed out a pending progress first.
    ASSERT_EQ(messages.size(), 1u) << c.source;
    const auto* failure = std::get_if<ScanFailure>(&messages.back());
    ASSERT_NE(failure, nullptr);
    // rfind with position 0 looks only at the start of the text, which makes it a prefix test. The
    // rest of the message is left open.
    EXPECT_EQ(failure->message.rfind(c.message_start, 0), 0u) << failure->message;
  }
}

TEST(RunScan, FolderThatCannotBeListedFailsInsteadOfScanningNothing) {
  // File permissions do not bind the superuser, so the locked folder would be scanned normally and
  // the test would prove nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser can list any folder";
  TempDir dir;
  const fs::path locked = dir.mkdir("锁定");
  dir.write("锁定/a.txt", "内容");
  // The folder is locked only after its file is written, since nothing can be created in it
  // afterwards. The file makes sure that an unreadable folder is not mistaken for an empty one.
  fs::permissions(locked, fs::perms::none);
  MessageQueue queue;
  run_scan(locked, "", queue);
  const std::vector<ScanMessage> messages = drain(queue);
  ASSERT_EQ(messages.size(), 1u);
  const auto* failure = std::get_if<ScanFailure>(&messages.back());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->message.rfind("无法读取待体检文件夹：", 0), 0u) << failure->message;
}

}  // namespace
}  // namespace quorvane::gui
