// ParseResult: the outcome of reading one file.

#ifndef QUORVANE_PARSERS_PARSE_RESULT_H_
#define QUORVANE_PARSERS_PARSE_RESULT_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/models/vocabulary.h"

namespace quorvane::parsers {

struct ParseResult {
  std::string status;  // DIRECT, SPECIAL or UNAVAILABLE
  int64_t content_length = 0;
  int64_t document_scale = 0;
  std::string scale_unit;
  std::string issue;
  // The plain text read, for analysis only; never stored in a FileRecord. A
  // scan summarises it (TextSummary) and drops it as soon as the file is read.
  std::string text;
  std::vector<std::string> layout_warnings;

  bool operator==(const ParseResult&) const = default;
};

// A SPECIAL result carrying only `issue`.
inline ParseResult special_result(std::string issue) {
  ParseResult result;
  result.status = models::SPECIAL;
  result.issue = std::move(issue);
  return result;
}

}  // namespace quorvane::parsers

#endif  // QUORVANE_PARSERS_PARSE_RESULT_H_
