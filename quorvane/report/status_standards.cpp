/*
 * Turns the use status on each scan record into the figures of the standard cards.
 * status_standard_figures goes through kUseStatusStandards in order, counts the records whose
 * status text matches exactly, and collects examples worded by status_example_detail. The records
 * are only read and nothing is kept between calls.
 */
#include "quorvane/report/status_standards.h"

#include <algorithm>

#include "quorvane/report/number_format.h"

namespace quorvane::report {

namespace {

const UseStatusStandard* find_standard(std::string_view status) {
  for (const UseStatusStandard& standard : kUseStatusStandards) {
    if (standard.status == status) return &standard;
  }
  return nullptr;
}

}  // namespace

std::string status_example_detail(const models::FileRecord& record) {
  std::string detail = !record.issues.empty()        ? record.issues
                       : !record.parse_issue.empty() ? record.parse_issue
                       : !record.scan_note.empty()   ? record.scan_note
                                                     : "需要人工确认";
  // Only the chosen text is searched: when issues is filled but lacks the phrase, the risks stay
  // out even if parse_issue has it.
  if (!record.sensitive_risks.empty() && detail.find("敏感信息") != std::string::npos) {
    detail += "（" + record.sensitive_risks + "）";
  }
  return detail;
}

std::optional<ExampleList> status_example_list(const scanner::ScanResult& result,
                                               std::string_view status, size_t limit) {
  const UseStatusStandard* standard = find_standard(status);
  // An unknown status and one with an empty suffix, such as READY, end here before the records are
  // read.
  if (!standard || standard->example_suffix.empty()) return std::nullopt;
  ExampleList list;
  bool any = false;
  for (const models::FileRecord& record : result.records) {
    if (record.use_status != status) continue;
    any = true;
    // Matches past the limit are only counted: five with a limit of 3 give three examples and add
    // 2 to more.
    if (list.examples.size() < limit) {
      list.examples.push_back(
          {record.relative_path,
           status_example_detail(record) + "，" + std::string(standard->example_suffix) + "。"});
    } else {
      ++list.more;
    }
  }
  // Tests any rather than an empty list, so a limit of 0 still returns the count.
  if (!any) return std::nullopt;
  return list;
}

std::vector<StandardFigures> status_standard_figures(const scanner::ScanResult& result) {
  std::vector<StandardFigures> figures;
  for (const UseStatusStandard& standard : kUseStatusStandards) {
    const int64_t count = count_use_status(result, standard.status);
    figures.push_back({standard, count, percent(count, result.total_files()),
                       status_example_list(result, standard.status)});
  }
  return figures;
}

int64_t count_use_status(const scanner::ScanResult& result, std::string_view status) {
  return std::count_if(
      result.records.begin(), result.records.end(),
      [status](const models::FileRecord& record) { return record.use_status == status; });
}

}  // namespace quorvane::report
