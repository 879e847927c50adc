// Small builders of records and scan results for the report tests.

#ifndef QUORVANE_TESTS_REPORT_REPORT_RECORDS_H_
#define QUORVANE_TESTS_REPORT_REPORT_RECORDS_H_

#include <string>
#include <utility>
#include <vector>

#include "quorvane/models/file_record.h"
#include "quorvane/models/knowledge_base_plan.h"
#include "quorvane/scanner/scan_result.h"

namespace quorvane::testing {

// A record at `relative_path` carrying `issues`; everything else default.
inline models::FileRecord with_issues(std::string relative_path, std::string issues) {
  models::FileRecord record;
  record.file_name = relative_path;
  record.relative_path = std::move(relative_path);
  record.issues = std::move(issues);
  return record;
}

// `count` records named prefix1.docx, prefix2.docx, ... carrying `issues`.
inline std::vector<models::FileRecord> many_with_issues(const std::string& prefix, int count,
                                                        const std::string& issues) {
  std::vector<models::FileRecord> records;
  for (int i = 1; i <= count; ++i) {
    records.push_back(with_issues(prefix + std::to_string(i) + ".docx", issues));
  }
  return records;
}

// A scan of the folder "/data/合同" holding `records` and `plans`.
inline scanner::ScanResult scan_of(std::vector<models::FileRecord> records,
                                   std::vector<models::KnowledgeBasePlan> plans = {}) {
  scanner::ScanResult result;
  result.root = "/data/合同";
  result.records = std::move(records);
  result.knowledge_base_plans = std::move(plans);
  return result;
}

// `records` with `more` appended.
inline std::vector<models::FileRecord> joined(std::vector<models::FileRecord> records,
                                              const std::vector<models::FileRecord>& more) {
  records.insert(records.end(), more.begin(), more.end());
  return records;
}

}  // namespace quorvane::testing

#endif  // QUORVANE_TESTS_REPORT_REPORT_RECORDS_H_
