// The problem digest: the eleven problem kinds, their ranking over a scan, the
// records each one affects and the example texts shown for them.
//
// A record shows a problem when one of the rule's markers occurs anywhere in
// its `issues` text (plain, case-sensitive substring search). Every function
// is pure and reads records in their stored order.

#ifndef QUORVANE_REPORT_PROBLEM_DIGEST_H_
#define QUORVANE_REPORT_PROBLEM_DIGEST_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/models/file_record.h"
#include "quorvane/scanner/scan_result.h"

namespace quorvane::report {

struct ProblemRule {
  std::string_view label;
  std::span<const std::string_view> markers;  // in table order
  std::string_view recommendation;
};

// The eleven problem kinds, in table order.
extern const std::array<ProblemRule, 11> PROBLEM_RULES;

// The label of the problem kind that is never ranked out of the digest.
inline constexpr std::string_view kSensitiveProblem = "可能包含敏感信息";

// One ranked problem kind.
struct ProblemRow {
  std::string label;
  int64_t count = 0;
  std::string recommendation;

  bool operator==(const ProblemRow&) const = default;
};

// The problem kinds that occur at least once, most frequent first, ties in
// ascending code-point order of the label; at most five. When the sensitive
// row exists but ranks below five, it takes the fifth place.
std::vector<ProblemRow> top_problems(const scanner::ScanResult& result);

// The markers of the rule with `label`; empty when no rule has that label.
std::span<const std::string_view> problem_markers(std::string_view label);

// The records, in record order, that show the problem with `label`.
std::vector<models::FileRecord> affected_records(const scanner::ScanResult& result,
                                                 std::string_view label);

// The text shown next to `record` as an example of the problem with `label`.
std::string example_detail(const models::FileRecord& record, std::string_view label);

// One example file of a list: its relative path and the text beside it.
struct Example {
  std::string relative_path;
  std::string detail;

  bool operator==(const Example&) const = default;
};

// The first examples of a longer list, with the number of records left out.
struct ExampleList {
  std::vector<Example> examples;
  int64_t more = 0;

  bool operator==(const ExampleList&) const = default;
};

// The closing line of an example list that leaves `more` records out:
// "另有 " + more + " 份，请在《文档整改清单》中查看".
std::string more_line(int64_t more);

// The first `limit` affected records of the problem with `label`, each with
// its example_detail, and the count of the others.
ExampleList problem_example_list(const scanner::ScanResult& result, std::string_view label,
                                 size_t limit = 4);

}  // namespace quorvane::report

#endif  // QUORVANE_REPORT_PROBLEM_DIGEST_H_
