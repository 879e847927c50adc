// summarize_text: turns one file's reading into the TextSummary that the
// analysis and planning passes use in place of its text.
//
// It lives with the planner because it needs both the analysis checks and the
// planner's keyword tables; the planner is the lowest unit that sees both.

#ifndef QUORVANE_PLANNER_SUMMARIZE_TEXT_H_
#define QUORVANE_PLANNER_SUMMARIZE_TEXT_H_

#include "quorvane/analyzers/text_summary.h"
#include "quorvane/parsers/parse_result.h"

namespace quorvane::planner {

// The summary of parsed.text: summarize_for_analysis() of the text with the
// body's keyword hits of every category (body_keyword_counts()). Pure; never
// fails on any text.
analyzers::TextSummary summarize_text(const parsers::ParseResult& parsed);

}  // namespace quorvane::planner

#endif  // QUORVANE_PLANNER_SUMMARIZE_TEXT_H_
