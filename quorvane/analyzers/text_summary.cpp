#include "quorvane/analyzers/text_summary.h"

#include "quorvane/analyzers/content_hashes.h"

namespace quorvane::analyzers {

TextSummary summarize_for_analysis(std::string_view text) {
  TextSummary summary;
  summary.garbled = count_garbled(text);
  summary.sensitive_counts = count_sensitive_risks(text);
  summary.normalized_text_hash = normalized_text_hash(text);
  return summary;
}

}  // namespace quorvane::analyzers
