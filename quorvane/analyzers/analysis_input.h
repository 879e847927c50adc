// AnalysisInput and the rank tables of the use-status and priority
// vocabularies.

#ifndef QUORVANE_ANALYZERS_ANALYSIS_INPUT_H_
#define QUORVANE_ANALYZERS_ANALYSIS_INPUT_H_

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "quorvane/analyzers/content_hashes.h"
#include "quorvane/analyzers/text_summary.h"
#include "quorvane/models/file_record.h"
#include "quorvane/parsers/parse_result.h"

namespace quorvane::analyzers {

// A file that was read: its full path as the walk found it, its record as the
// scanner built it, its reading, the summary of its text and, when the
// scanner read all of its bytes, their SHA-256 (the duplicate search then
// does not read the file again). The passes read
// the text only through `summary`; the scanner drops `parsed.text` once the
// summary is made.
//
// The path is held as its native string and made a std::filesystem::path
// where it is used: a path object also keeps every component parsed, which
// costs a scan about 400 bytes per file for as long as the inputs live.
struct AnalysisInput {
  std::filesystem::path::string_type path;
  models::FileRecord record;
  parsers::ParseResult parsed;
  TextSummary summary;
  std::optional<Digest> byte_digest;

  bool operator==(const AnalysisInput&) const = default;
};

// Rank tables: a higher rank is a worse use status or a more urgent
// priority. The default use status "尚未判断" has no rank.
inline constexpr std::pair<std::string_view, int> STATUS_RANK[] = {
    {models::READY, 0}, {models::NEEDS_WORK, 1}, {models::NOT_READY, 2}};
inline constexpr std::pair<std::string_view, int> PRIORITY_RANK[] = {
    {"", 0}, {models::LOW, 1}, {models::MEDIUM, 2}, {models::HIGH, 3}};

// The rank of `status` in STATUS_RANK, or -1 for any other text.
inline int status_rank(std::string_view status) {
  for (const auto& [text, rank] : STATUS_RANK) {
    if (text == status) return rank;
  }
  return -1;
}

// The rank of `priority` in PRIORITY_RANK, or -1 for any other text.
inline int priority_rank(std::string_view priority) {
  for (const auto& [text, rank] : PRIORITY_RANK) {
    if (text == priority) return rank;
  }
  return -1;
}

}  // namespace quorvane::analyzers

#endif  // QUORVANE_ANALYZERS_ANALYSIS_INPUT_H_
