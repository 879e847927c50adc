// summarize_text: turns one file's reading into the TextSummary that the
// analysis and planning passes use in place of its text.
//
// It lives with the planner because it needs both the analysis checks and the
// planner's keyword tables; the planner is the lowest unit that sees both.

#ifndef QUORVANE_PLANNER_SUMMARIZE_TEXT_H_
#define QUORVANE_PLANNER_SUMMARIZE_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quorvane/analyzers/text_summary.h"
#include "quorvane/analyzers/text_summary_stream.h"
#include "quorvane/parsers/parse_result.h"

namespace quorvane::planner {

// The summary of parsed.text: summarize_for_analysis() of the text with the
// body's keyword hits of every category (body_keyword_counts()). Pure; never
// fails on any text.
analyzers::TextSummary summarize_text(const parsers::ParseResult& parsed);

// summarize_text() of a text that arrives in pieces, holding only the start
// of the body the keywords are looked for in and what the analysis stream
// holds.
class TextSummarizer {
 public:
  // Adds the next piece (valid UTF-8, ending between code points). Throws
  // TextLimitError as analyzers::TextSummaryStream::add does.
  void add(std::string_view piece);

  // The summary of the whole text; the text ends here.
  analyzers::TextSummary finish();

  // The content characters of the text added so far.
  int64_t content_characters() const { return analysis_.content_characters(); }

 private:
  analyzers::TextSummaryStream analysis_;
  std::string body_start_;
  size_t body_code_points_ = 0;
};

}  // namespace quorvane::planner

#endif  // QUORVANE_PLANNER_SUMMARIZE_TEXT_H_
