// Rewriting a pattern into the syntax of the matching engine (PCRE2).
//
// The engine's own `\d`, `\s`, case-insensitive `i` and `{,n}` mean something
// other than pattern.h promises, so every such construct is spelt out as an
// explicit bracket of code-point ranges, and constructs without a promised
// meaning are refused.

#ifndef QUORVANE_PATTERN_ENGINE_SYNTAX_H_
#define QUORVANE_PATTERN_ENGINE_SYNTAX_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvane/pattern/pattern.h"

namespace quorvane::pattern {

struct EngineSource {
  std::string source;      // PCRE2 syntax, never using PCRE2_EXTENDED
  PatternOptions options;  // the given options with leading (?imsx) flags applied
};

// Throws ValueError naming the problem and its code-point position when
// `source` is malformed or uses unsupported syntax.
EngineSource to_engine_syntax(std::string_view source, const PatternOptions& options);

// Inclusive code-point ranges, ascending and disjoint.
using CodePointRanges = std::vector<std::pair<char32_t, char32_t>>;

// The characters of general category Nd in Unicode 15.0.
const CodePointRanges& decimal_digit_ranges();

// The program's white-space set.
const CodePointRanges& white_space_ranges();

}  // namespace quorvane::pattern

#endif  // QUORVANE_PATTERN_ENGINE_SYNTAX_H_
