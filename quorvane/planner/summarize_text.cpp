#include "quorvane/planner/summarize_text.h"

#include "quorvane/planner/category_scoring.h"

namespace quorvane::planner {

analyzers::TextSummary summarize_text(const parsers::ParseResult& parsed) {
  analyzers::TextSummary summary = analyzers::summarize_for_analysis(parsed.text);
  summary.body_keyword_counts = body_keyword_counts(parsed.text);
  return summary;
}

}  // namespace quorvane::planner
