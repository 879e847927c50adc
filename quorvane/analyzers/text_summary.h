// TextSummary: everything the analysis and planning passes need of one
// file's text, computed once right after the file is read.
//
// A scan keeps the summary of every file and drops the text itself as soon as
// its file is done, so memory follows the number of files, not the amount of
// text. The summary is a plain value of fixed size (numbers and a digest; no
// pointers, nothing that grows with the text), so that it can be made
// wherever the file is read and handed on as it is.

#ifndef QUORVANE_ANALYZERS_TEXT_SUMMARY_H_
#define QUORVANE_ANALYZERS_TEXT_SUMMARY_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "quorvane/analyzers/content_hashes.h"
#include "quorvane/analyzers/document_checks.h"
#include "quorvane/analyzers/sensitive_risks.h"

namespace quorvane::analyzers {

// The number of scored knowledge-base categories (the planner's CATEGORIES,
// which checks that it agrees).
inline constexpr size_t kScoredCategoryCount = 9;

// normalized_text_hash() of a text, held as its 32 bytes (a summary is kept
// for every file of a scan, so the 64 digits are not): a SHA-256 digest, or
// none.
class TextHash {
 public:
  TextHash() = default;
  explicit TextHash(const Digest& digest) : bytes_(digest), present_(true) {}
  // Throws ValueError unless `hex` is "" or 64 lower-case hexadecimal digits.
  explicit TextHash(std::string_view hex);

  // The 64 lower-case hexadecimal digits, or "" when there is no hash.
  std::string hex() const;
  bool empty() const { return !present_; }
  // The hash's bytes; all zero when there is no hash.
  const Digest& bytes() const { return bytes_; }

  bool operator==(const TextHash&) const = default;

  // Whether `hex` is "" or 64 lower-case hexadecimal digits.
  static bool valid(std::string_view hex);

 private:
  Digest bytes_{};
  bool present_ = false;
};

// For each scored category in the order of the planner's table, how many of
// its distinct keywords occur in the start of the body.
using BodyKeywordCounts = std::array<int32_t, kScoredCategoryCount>;

struct TextSummary {
  // Considered and suspicious characters, for the garbled-text findings.
  GarbledCount garbled;
  // Traces of every sensitive kind, in the order of kRiskLabels.
  RiskCounts sensitive_counts{};
  // normalized_text_hash() of the text.
  TextHash normalized_text_hash;
  // Keyword hits of the body for category scoring; filled by the planner's
  // summarize_text().
  BodyKeywordCounts body_keyword_counts{};

  bool operator==(const TextSummary&) const = default;
};

// The values of `text` that the analysis pass reads: its garbled count, its
// sensitive counts and its normalised hash. body_keyword_counts stay 0.
TextSummary summarize_for_analysis(std::string_view text);

}  // namespace quorvane::analyzers

#endif  // QUORVANE_ANALYZERS_TEXT_SUMMARY_H_
