#include "quorvane/planner/summarize_text.h"

#include "quorvane/planner/category_scoring.h"

namespace quorvane {

TextSummary summarize_text(const ParseResult& parsed) {
  TextSummary summary = summarize_for_analysis(parsed.text);
  summary.body_keyword_counts = body_keyword_counts(parsed.text);
  return summary;
}

}  // namespace quorvane
