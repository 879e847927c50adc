#include "quorvane/planner/keyword_match.h"

#include <algorithm>
#include <vector>

#include "quorvane/text/unicode.h"

namespace quorvane::planner {

std::string normalize(std::string_view text) { return text::nfkc_casefold(text); }

bool is_standalone_keyword(std::string_view normal_keyword) {
  return !normal_keyword.empty() && std::ranges::all_of(normal_keyword, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

bool contains_normal_keyword(std::string_view normal_text, std::string_view normal_keyword) {
  if (!is_standalone_keyword(normal_keyword)) {
    // UTF-8 is self-synchronising, so a byte match is a code-point match.
    return normal_text.find(normal_keyword) != std::string_view::npos;
  }
  // The keyword and its neighbours are ASCII; a byte of a multi-byte
  // sequence is never ASCII, so bytes can be tested directly.
  for (size_t at = normal_text.find(normal_keyword); at != std::string_view::npos;
       at = normal_text.find(normal_keyword, at + 1)) {
    const size_t end = at + normal_keyword.size();
    const bool free_before = at == 0 || !is_word_byte(normal_text[at - 1]);
    const bool free_after = end == normal_text.size() || !is_word_byte(normal_text[end]);
    if (free_before && free_after) return true;
  }
  return false;
}

bool contains_keyword(std::string_view text, std::string_view keyword) {
  return contains_normal_keyword(normalize(text), normalize(keyword));
}

int keyword_score(std::string_view text, std::span<const std::string_view> keywords, int weight) {
  const std::string normal_text = normalize(text);
  std::vector<std::string_view> seen;
  int score = 0;
  for (std::string_view keyword : keywords) {
    if (std::ranges::find(seen, keyword) != seen.end()) continue;
    seen.push_back(keyword);
    if (contains_normal_keyword(normal_text, normalize(keyword))) score += weight;
  }
  return score;
}

}  // namespace quorvane::planner
