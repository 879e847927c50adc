// TextSummaryStream: the TextSummary of a text that arrives in pieces, so
// that a text of any length is summarised without being held whole.

#ifndef QUORVANE_ANALYZERS_TEXT_SUMMARY_STREAM_H_
#define QUORVANE_ANALYZERS_TEXT_SUMMARY_STREAM_H_

#include <cstdint>
#include <string_view>

#include "quorvane/analyzers/content_hashes.h"
#include "quorvane/analyzers/document_checks.h"
#include "quorvane/analyzers/sensitive_risks.h"
#include "quorvane/analyzers/text_summary.h"

namespace quorvane::analyzers {

class TextSummaryStream {
 public:
  // Adds the next piece of the text (valid UTF-8, ending between code
  // points). Throws TextLimitError when what a pattern or the Unicode
  // normalisation must see at once grows past its bound.
  void add(std::string_view piece);

  // summarize_for_analysis() of the whole text; the text ends here.
  TextSummary finish();

  // count_content_characters() of the text added so far.
  int64_t content_characters() const { return content_characters_; }

 private:
  GarbledCount garbled_;
  int64_t content_characters_ = 0;
  SensitiveRiskStream risks_;
  NormalizedTextDigest digest_;
};

}  // namespace quorvane::analyzers

#endif  // QUORVANE_ANALYZERS_TEXT_SUMMARY_STREAM_H_
