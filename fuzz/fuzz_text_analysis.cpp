// Fuzzes the text analysis on valid UTF-8: sensitive-information detection,
// the planner's keyword normalisation and matching, the text summary and
// category scoring.
// The input is made valid the way the readers make their text valid.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quorvane/analyzers/analysis_input.h"
#include "quorvane/analyzers/sensitive_risks.h"
#include "quorvane/planner/category_scoring.h"
#include "quorvane/planner/keyword_match.h"
#include "quorvane/planner/summarize_text.h"
#include "quorvane/text/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text =
      quorvane::text::sanitize_utf8(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!quorvane::text::is_valid_utf8(text)) std::abort();

  const quorvane::analyzers::SensitiveRisks risks =
      quorvane::analyzers::detect_sensitive_risks(text);
  for (const quorvane::analyzers::RiskCount& risk : risks) {
    if (risk.count < 1) std::abort();
  }

  const std::string normal = quorvane::planner::normalize(text);
  if (!quorvane::text::is_valid_utf8(normal)) std::abort();
  // The first line doubles as a keyword, so that matching sees keywords of
  // every shape.
  const std::string keyword = text.substr(0, text.find('\n'));
  (void)quorvane::planner::contains_keyword(text, keyword);

  quorvane::analyzers::AnalysisInput item;
  item.path = "/scan/folder/file.txt";
  item.record.file_name = "file.txt";
  item.record.relative_path = keyword + "/file.txt";
  item.parsed.text = text;
  item.summary = quorvane::planner::summarize_text(item.parsed);
  (void)quorvane::planner::source_scores(item);
  (void)quorvane::planner::choose_category(item);
  return 0;
}
