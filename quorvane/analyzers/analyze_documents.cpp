#include "quorvane/analyzers/analyze_documents.h"

#include <cstdint>
#include <cstdio>

#include "quorvane/analyzers/duplicate_groups.h"
#include "quorvane/analyzers/findings.h"
#include "quorvane/analyzers/initial_findings.h"
#include "quorvane/analyzers/version_groups.h"
#include "quorvane/calendar/iso_time.h"
#include "quorvane/platform/background.h"
#include "quorvane/platform/large_pages.h"
#include "quorvane/platform/parallel_for.h"

namespace quorvane::analyzers {
namespace {

constexpr std::string_view kDuplicateGroupPrefix = "重复组";
constexpr std::string_view kVersionGroupPrefix = "版本组";

constexpr Severity kDuplicatePrimarySeverity{models::NEEDS_WORK, models::MEDIUM};
constexpr std::string_view kDuplicatePrimaryIssue = "发现完全相同的资料（建议保留本文件）";
constexpr std::string_view kDuplicatePrimaryRecommendation =
    "请确认保留本文件，其余相同资料不重复入库";
constexpr Severity kDuplicateCopySeverity{models::NOT_READY, models::MEDIUM};
constexpr std::string_view kDuplicateCopyIssue = "完全重复资料（不建议重复入库）";
constexpr std::string_view kDuplicateCopyRecommendation =
    "请与同组资料核对，本文件不建议重复放入知识库";
constexpr Severity kVersionSeverity{models::NEEDS_WORK, models::MEDIUM};
constexpr std::string_view kVersionIssue = "疑似存在多个版本";
constexpr std::string_view kVersionRecommendation =
    "请确认当前正式有效的版本，其余版本不建议重复入库";

constexpr std::string_view kJoiner = "；";

// "重复组001": the prefix and the number with at least three digits.
std::string group_label(std::string_view prefix, size_t number) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%03zu", number);
  return std::string(prefix) + digits;
}

std::string join(const std::vector<std::string>& texts) {
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += kJoiner;
    out += texts[i];
  }
  return out;
}

// "手机号码（2处）；电子邮箱（1处）" and the total count.
std::pair<std::string, int64_t> risk_summary(const std::optional<SensitiveRisks>& risks) {
  std::string text;
  int64_t total = 0;
  if (!risks) return {text, total};
  for (const RiskCount& r : *risks) {
    if (!text.empty()) text += kJoiner;
    text += r.label + "（" + std::to_string(r.count) + "处）";
    total += r.count;
  }
  return {text, total};
}

// The groups one file belongs to; 0 is none, groups count from 1. Kept for
// every file while the records are made, so kept small.
struct GroupMarks {
  uint32_t duplicate_group = 0;
  uint32_t version_group = 0;
  bool duplicate_primary = false;
};

// Adds the findings of the groups in `marks`: the duplicate group's before
// the version group's.
void add_group_findings(Findings& findings, const GroupMarks& marks) {
  if (marks.duplicate_group > 0) {
    findings.duplicate_group = group_label(kDuplicateGroupPrefix, marks.duplicate_group);
    if (marks.duplicate_primary) {
      add_finding(findings, kDuplicatePrimaryIssue, kDuplicatePrimaryRecommendation,
                  kDuplicatePrimarySeverity);
    } else {
      add_finding(findings, kDuplicateCopyIssue, kDuplicateCopyRecommendation,
                  kDuplicateCopySeverity);
    }
  }
  if (marks.version_group > 0) {
    findings.version_group = group_label(kVersionGroupPrefix, marks.version_group);
    add_finding(findings, kVersionIssue, kVersionRecommendation, kVersionSeverity);
  }
}

models::FileRecord judged_record(const models::FileRecord& record, const Findings& f) {
  models::FileRecord out = record;
  out.use_status = f.status;
  out.issues = join(f.issues);
  out.priority = f.priority;
  out.recommendation = join(f.recommendations);
  out.duplicate_group = f.duplicate_group;
  out.version_group = f.version_group;
  std::tie(out.sensitive_risks, out.sensitive_risk_count) = risk_summary(f.sensitive_risks);
  return out;
}

}  // namespace

std::vector<models::FileRecord> analyze_documents(const std::vector<AnalysisInput>& inputs,
                                                  const AnalysisOptions& options) {
  const calendar::Instant now =
      options.now.empty() ? calendar::current_instant() : calendar::parse_iso_datetime(options.now);

  // The groups come first, so that each file's findings can be made, added
  // to and written into its record in one go: only the records are held for
  // every file, never their findings beside them.
  // The records start empty, made on another thread while the groups are
  // found: filling a hundred megabytes with empty records runs on one core,
  // and finding the groups leaves a core free for much of its time.
  std::vector<models::FileRecord> records;
  platform::Background making_records([&records, n = inputs.size()] {
    platform::reserve_with_large_pages(records, n);
    records.resize(n);
  });

  std::vector<GroupMarks> marks(inputs.size());
  {
    const Groups duplicates = find_duplicate_groups(inputs, options.hash_bytes);
    for (size_t g = 0; g < duplicates.size(); ++g) {
      const size_t primary = choose_primary(duplicates[g], inputs);
      for (size_t i : duplicates[g]) {
        marks[i].duplicate_group = static_cast<uint32_t>(g + 1);
        marks[i].duplicate_primary = i == primary;
      }
    }
  }
  {
    const Groups versions = find_version_groups(inputs);
    for (size_t g = 0; g < versions.size(); ++g) {
      for (size_t i : versions[g]) marks[i].version_group = static_cast<uint32_t>(g + 1);
    }
  }

  // Each file's own findings depend on that file alone.
  making_records.wait();
  platform::parallel_for(inputs.size(), [&](size_t i) {
    Findings findings = initial_findings(inputs[i], now);
    add_group_findings(findings, marks[i]);
    records[i] = judged_record(inputs[i].record, findings);
  });
  return records;
}

}  // namespace quorvane::analyzers
