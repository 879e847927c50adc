// The three use-status standards of the report: what each use status means,
// how many records have it, and example files for the two that need work.

#ifndef QUORVANE_REPORT_STATUS_STANDARDS_H_
#define QUORVANE_REPORT_STATUS_STANDARDS_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/models/file_record.h"
#include "quorvane/models/vocabulary.h"
#include "quorvane/report/problem_digest.h"
#include "quorvane/scanner/scan_result.h"

namespace quorvane::report {

struct UseStatusStandard {
  std::string_view status;
  std::string_view description;
  std::string_view tone;            // class of the standard's card
  std::string_view example_suffix;  // empty: the status has no example list
};

// The standards in the order the report shows them.
inline constexpr std::array<UseStatusStandard, 3> kUseStatusStandards = {{
    {models::READY,
     "正文可读取，且未发现明显的格式、内容或版本问题。正式上线前仍需业务负责人确认。", "ready", ""},
    {models::NEEDS_WORK, "资料仍有利用价值，但存在可以修复的问题，需要先完成整理。", "work",
     "需整理后再入库"},
    {models::NOT_READY, "当前无法可靠读取，或者属于不应重复入库的文件，需要处理后重新体检。",
     "blocked", "当前不建议入库"},
}};

// The first non-empty of the record's issues, parse issue and scan note, else
// "需要人工确认"; when the record has sensitive risks and the text mentions
// "敏感信息", the risks follow in full-width parentheses.
std::string status_example_detail(const models::FileRecord& record);

// The examples of the use status `status`: the first `limit` records with that
// status, each with its detail, "，", the status's example suffix and "。",
// and the count of the others. Nothing when no record has the status or the
// status has no example suffix.
std::optional<ExampleList> status_example_list(const scanner::ScanResult& result,
                                               std::string_view status, size_t limit = 3);

// The figures of one standard card.
struct StandardFigures {
  UseStatusStandard standard;
  int64_t count = 0;
  std::string percentage;               // of all records
  std::optional<ExampleList> examples;  // as status_example_list
};

// One entry per standard, in standard order.
std::vector<StandardFigures> status_standard_figures(const scanner::ScanResult& result);

// The number of records whose use status is `status`.
int64_t count_use_status(const scanner::ScanResult& result, std::string_view status);

}  // namespace quorvane::report

#endif  // QUORVANE_REPORT_STATUS_STANDARDS_H_
