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
struct IssueBatch {
  std::string prefix;
  int count;
  std::string issues;
};

// The records of every batch, in order.
inline std::vector<models::FileRecord> records_with_issues(const std::vector<IssueBatch>& batches) {
  std::vector<models::FileRecord> records;
  for (const IssueBatch& batch : batches) {
    for (int i = 1; i <= batch.count; ++i) {
      records.push_back(with_issues(batch.prefix + std::to_string(i) + ".docx", batch.issues));
    }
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

}  // namespace quorvane::testing

#endif  // QUORVANE_TESTS_REPORT_REPORT_RECORDS_H_
