// The scan job: what the worker thread does between Start and the result,
// and the texts the window makes of its result.

#ifndef QUORVANE_GUI_SCAN_JOB_H_
#define QUORVANE_GUI_SCAN_JOB_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "quorvane/gui/scan_messages.h"
#include "quorvane/scanner/reader_pool.h"
#include "quorvane/scanner/scan_result.h"

namespace quorvane::gui {

// The body of a worker thread: scans `source`, writes the outputs and
// reports to `messages`. `company_name` is the name exactly as typed.
using ScanJob = std::function<void(const std::filesystem::path& source,
                                   const std::string& company_name, MessageQueue& messages)>;

// The real job. Checks that `source` can be listed, runs scan_folder with
// progress messages, puts ("正在生成报告和清单", 96), names a fresh output
// folder beside the scanned one, writes the report and both workbooks into
// it, releases the scan's result and puts ScanComplete with its counts. When
// any step fails it puts ScanFailure with the failure's message instead of
// what is left, and ends. Never throws. It reads documents in the reader
// processes the previous scan of this program started for it, when there
// are some, and when done starts fresh ones for the next scan, so that the
// next scan finds them ready (fresh processes, so that no memory of one
// scan's files is carried into the next).
void run_scan(const std::filesystem::path& source, const std::string& company_name,
              MessageQueue& messages);

// Starts reader processes, at background priority, for the next run_scan
// of this program to find ready; the program calls it when its window
// opens. Never throws.
void prepare_readers_for_next_scan();

// The same job reporting every message to `report` as it is made, in order
// (the queue above keeps only the latest progress of these), reading
// documents in `readers` (empty: the scan starts its own).
void run_scan_reporting(const std::filesystem::path& source, const std::string& company_name,
                        const std::function<void(ScanMessage)>& report,
                        std::shared_ptr<scanner::ReaderPool> readers = nullptr);

// The percent shown for a scanner report of (current, total): 5 plus the
// whole part of current·80/total, at most 90; 10 when total is 0.
int progress_percent(int64_t current, int64_t total);

// The counts the window shows of `result`: its files, those READY, and its
// plans other than PENDING.
ScanCounts scan_counts(const scanner::ScanResult& result);

// The summary line of a finished scan: "共检查 {total} 份资料   ·   可直接使用
// {rate}%   ·   需要处理 {needs} 份   ·   建议规划 {plans} 个知识库", counts
// grouped by thousands, the rate of ready files rounded half to even.
std::string result_summary(const ScanCounts& counts);

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_SCAN_JOB_H_
