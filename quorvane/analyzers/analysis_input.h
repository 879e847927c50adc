// AnalysisInput and the rank tables of the use-status and priority
// vocabularies.

#ifndef QUORVANE_ANALYZERS_ANALYSIS_INPUT_H_
#define QUORVANE_ANALYZERS_ANALYSIS_INPUT_H_

#include <filesystem>
#include <string_view>

#include "quorvane/models/file_record.h"
#include "quorvane/parsers/parse_result.h"

namespace quorvane {

// A file that was read: its full path as the walk found it, its record as the
// scanner built it, and its reading.
struct AnalysisInput {
  std::filesystem::path path;
  FileRecord record;
  ParseResult parsed;

  bool operator==(const AnalysisInput&) const = default;
};

// READY 0, NEEDS_WORK 1, NOT_READY 2; -1 for any other text.
inline int status_rank(std::string_view status) {
  if (status == READY) return 0;
  if (status == NEEDS_WORK) return 1;
  if (status == NOT_READY) return 2;
  return -1;
}

// "" 0, LOW 1, MEDIUM 2, HIGH 3; -1 for any other text.
inline int priority_rank(std::string_view priority) {
  if (priority.empty()) return 0;
  if (priority == LOW) return 1;
  if (priority == MEDIUM) return 2;
  if (priority == HIGH) return 3;
  return -1;
}

}  // namespace quorvane

#endif  // QUORVANE_ANALYZERS_ANALYSIS_INPUT_H_
