#include "quorvane/gui/scan_job.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/exporters/export_scan_result.h"
#include "quorvane/exporters/output_folder.h"
#include "quorvane/models/vocabulary.h"
#include "quorvane/platform/platform.h"
#include "quorvane/platform/thread_priority.h"
#include "quorvane/report/number_format.h"
#include "quorvane/scanner/scan_folder.h"
#include "quorvane/text/unicode.h"

namespace quorvane::gui {

namespace {

namespace fs = std::filesystem;

constexpr const char* kExportPhase = "正在生成报告和清单";
constexpr int kExportPercent = 96;
constexpr const char* kSeparator = "   ·   ";

// The scanner counts a folder whose listing fails as one more access error
// and goes on, which for the scanned folder itself would end in an empty
// "successful" scan. A folder that exists but cannot be listed therefore
// ends the job here, with its reason.
void check_listable(const fs::path& source) {
  const fs::path root = platform::resolve_path(source);
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return;  // scan_folder names this failure
  try {
    platform::list_directory(root);
  } catch (const OSError& error) {
    throw OSError("无法读取待体检文件夹：" + platform::path_to_utf8(root) + "（" + error.what() +
                  "）");
  }
}

// Reader processes started at the end of one scan for the next.
std::mutex g_kept_readers_mutex;
std::shared_ptr<scanner::ReaderPool> g_kept_readers;

std::shared_ptr<scanner::ReaderPool> take_kept_readers() {
  std::lock_guard<std::mutex> lock(g_kept_readers_mutex);
  return std::exchange(g_kept_readers, nullptr);
}

}  // namespace

void prepare_readers_for_next_scan() {
  try {
    // Started from a thread at background priority, which the pool's own
    // starting thread, and so the readers, take on.
    std::thread([] {
      platform::lower_background_thread_priority();
      auto readers = std::make_shared<scanner::ReaderPool>(scanner::default_reader_program(),
                                                           scanner::ReaderBudgets{},
                                                           scanner::ReaderPool::default_readers());
      std::lock_guard<std::mutex> lock(g_kept_readers_mutex);
      g_kept_readers = std::move(readers);
    }).join();
  } catch (const std::exception&) {
    // No thread to start them on: the next scan starts its own.
  }
}

void run_scan(const fs::path& source, const std::string& company_name, MessageQueue& messages) {
  run_scan_reporting(
      source, company_name, [&messages](ScanMessage message) { messages.put(std::move(message)); },
      take_kept_readers());
  prepare_readers_for_next_scan();
}

void run_scan_reporting(const fs::path& source, const std::string& company_name,
                        const std::function<void(ScanMessage)>& report,
                        std::shared_ptr<scanner::ReaderPool> readers) {
  try {
    check_listable(source);
    scanner::ScanOptions options;
    options.readers = std::move(readers);
    options.use_cache = true;
    options.progress_callback = [&report](const std::string& phase, int64_t current,
                                          int64_t total) {
      report(ScanProgress{phase, progress_percent(current, total)});
    };
    ScanComplete complete;
    {
      scanner::ScanResult result = scanner::scan_folder(source, options);
      report(ScanProgress{kExportPhase, kExportPercent});
      const fs::path output = exporters::build_output_folder(result.root, company_name);
      const std::optional<std::string> company =
          company_name.empty() ? std::nullopt : std::optional<std::string>(company_name);
      exporters::ExportPaths paths = exporters::export_scan_result(result, output, company);
      complete = ScanComplete{scan_counts(result), output, std::move(paths.report),
                              std::move(paths.rectification), std::move(paths.inventory)};
      // The result (a record per file, hundreds of thousands on a big share)
      // is released here, on this thread; the window gets only its counts.
    }
    report(std::move(complete));
  } catch (const std::exception& error) {
    report(ScanFailure{error.what()});
  } catch (...) {
    report(ScanFailure{"未知错误"});
  }
}

int progress_percent(int64_t current, int64_t total) {
  if (total <= 0) return 10;
  return static_cast<int>(std::min<int64_t>(90, 5 + current * 80 / total));
}

ScanCounts scan_counts(const scanner::ScanResult& result) {
  ScanCounts counts;
  counts.total_files = result.total_files();
  counts.ready_files = static_cast<int64_t>(std::count_if(
      result.records.begin(), result.records.end(),
      [](const models::FileRecord& record) { return record.use_status == models::READY; }));
  counts.suggested_plans = static_cast<int64_t>(std::count_if(
      result.knowledge_base_plans.begin(), result.knowledge_base_plans.end(),
      [](const models::KnowledgeBasePlan& plan) { return plan.name != models::PENDING; }));
  return counts;
}

std::string result_summary(const ScanCounts& counts) {
  const int64_t total = counts.total_files;
  const int64_t ready = counts.ready_files;
  return "共检查 " + text::group_thousands(total) + " 份资料" + kSeparator + "可直接使用 " +
         report::percent(ready, total) + kSeparator + "需要处理 " +
         text::group_thousands(total - ready) + " 份" + kSeparator + "建议规划 " +
         std::to_string(counts.suggested_plans) + " 个知识库";
}

}  // namespace quorvane::gui
