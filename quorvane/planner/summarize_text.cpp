/*
 * Joins the analysis summary with keyword counts, from a whole text or from pieces fed to add()
 * and closed by finish().
 */
#include "quorvane/planner/summarize_text.h"

#include "quorvane/planner/category_scoring.h"
#include "quorvane/text/unicode.h"

namespace quorvane::planner {

analyzers::TextSummary summarize_text(const parsers::ParseResult& parsed) {
  analyzers::TextSummary summary = analyzers::summarize_for_analysis(parsed.text);
  summary.body_keyword_counts = body_keyword_counts(parsed.text);
  return summary;
}

void TextSummarizer::add(std::string_view piece) {
  if (body_code_points_ < kBodyScanLength) {
    const size_t wanted = kBodyScanLength - body_code_points_;
    // The limit counts code points but substr takes bytes, hence the conversion.
    const std::string_view taken = piece.substr(0, text::byte_offset(piece, wanted));
    body_start_.append(taken);
    body_code_points_ += text::length(taken);
  }
  // The analysis gets the whole piece, even once the body start is full.
  analysis_.add(piece);
}

analyzers::TextSummary TextSummarizer::finish() {
  analyzers::TextSummary summary = analysis_.finish();
  summary.body_keyword_counts = body_keyword_counts(body_start_);
  return summary;
}

}  // namespace quorvane::planner
