// Builders of planning inputs for the planner tests.

#ifndef QUORVANE_TESTS_PLANNER_PLANNER_INPUTS_H_
#define QUORVANE_TESTS_PLANNER_PLANNER_INPUTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "quorvane/analyzers/analysis_input.h"
#include "quorvane/models/file_record.h"
#include "quorvane/planner/summarize_text.h"
#include "quorvane/platform/platform.h"

namespace quorvane::testing {

// The input of a file at `relative` (with "/" separators) under a scanned
// folder whose path ends in `root` (possibly several folders), with body
// text `body`, summarised as the scanner does.
inline analyzers::AnalysisInput file_input(std::string_view root, std::string_view relative,
                                           std::string body = "") {
  analyzers::AnalysisInput item;
  item.path = platform::utf8_to_path("/data") / platform::utf8_to_path(root) /
              platform::utf8_to_path(relative);
  item.record.relative_path =
      platform::path_to_utf8(platform::utf8_to_path(relative).make_preferred());
  const size_t slash = relative.rfind('/');
  item.record.file_name =
      std::string(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  item.parsed.text = std::move(body);
  item.summary = planner::summarize_text(item.parsed);
  return item;
}

// Views of `records`, for the functions that take a group's records by
// pointer.
inline std::vector<const models::FileRecord*> views(
    const std::vector<models::FileRecord>& records) {
  std::vector<const models::FileRecord*> out;
  out.reserve(records.size());
  for (const models::FileRecord& record : records) out.push_back(&record);
  return out;
}

}  // namespace quorvane::testing

#endif  // QUORVANE_TESTS_PLANNER_PLANNER_INPUTS_H_
