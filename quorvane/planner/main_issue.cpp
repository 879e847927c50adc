/*
 * Walks the records once, tallying labels found as substrings of their issues text, then words the
 * label with the highest tally. One record can count towards several labels, so the tallies may
 * add up to more than the number of records.
 */
#include "quorvane/planner/main_issue.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace quorvane::planner {
namespace {

bool contains_any(std::string_view issues, std::span<const std::string_view> markers) {
  return std::ranges::any_of(
      markers, [issues](std::string_view m) { return issues.find(m) != std::string_view::npos; });
}

// A label missing from the table is shown as it stands.
std::string_view main_issue_text(std::string_view label) {
  for (const MainIssueText& entry : kMainIssueTexts) {
    if (entry.label == label) return entry.text;
  }
  return label;
}

}  // namespace

std::string extract_main_issue(std::span<const models::FileRecord* const> records) {
  // Labels with their counts, in the order each was first counted.
  std::vector<std::pair<std::string_view, int64_t>> counts;
  auto count = [&counts](std::string_view label) {
    auto it = std::ranges::find(counts, label, &std::pair<std::string_view, int64_t>::first);
    if (it == counts.end()) {
      counts.emplace_back(label, 1);
    } else {
      ++it->second;
    }
  };
  for (const models::FileRecord* record : records) {
    const std::string_view issues = record->issues;
    for (const MarkerLabel& marker_label : kMarkerLabels) {
      // A record holding both "损坏" and "加密" still adds just one to their shared label.
      if (contains_any(issues, marker_label.markers)) count(marker_label.label);
    }
    for (std::string_view label : ISSUE_LABELS) {
      if (issues.find(label) != std::string_view::npos) count(label);
    }
  }
  if (counts.empty()) return std::string(kNoMainIssue);

  // The first of the highest counts.
  auto best = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    // The strict comparison keeps the earlier label on a tie: counts 2, 3, 3 pick the second.
    if (it->second > best->second) best = it;
  }
  return std::string(main_issue_text(best->first)) + "（" + std::to_string(best->second) + "份）";
}

}  // namespace quorvane::planner
