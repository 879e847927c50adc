// Keyword matching on normal forms.
//
// Texts and keywords are compared in their normal form: Unicode NFKC followed
// by full case folding, so full-width Latin letters and digits match their
// ASCII forms and case does not matter. A keyword made only of ASCII letters
// and digits ("IT", "API") counts only where it stands on its own; any other
// keyword counts as a plain substring.

#ifndef QUORVANE_PLANNER_KEYWORD_MATCH_H_
#define QUORVANE_PLANNER_KEYWORD_MATCH_H_

#include <span>
#include <string>
#include <string_view>

namespace quorvane::planner {

// NFKC, then full Unicode case folding ("ß" -> "ss", "ＩＴ" -> "it").
std::string normalize(std::string_view text);

// True when a normalised keyword is non-empty and consists of ASCII letters
// and digits only, so that it must stand on its own to count.
bool is_standalone_keyword(std::string_view normal_keyword);

// True when an ASCII byte is one of "a"-"z" or "0"-"9": the neighbours that
// keep a stand-alone keyword from counting.
inline bool is_word_byte(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Keyword test on texts that are already normal forms. A stand-alone keyword
// counts at an occurrence whose neighbours (where present) are not
// "a"-"z"/"0"-"9"; any other keyword counts anywhere.
bool contains_normal_keyword(std::string_view normal_text, std::string_view normal_keyword);

// Normalises `text` and `keyword` and tests as contains_normal_keyword().
bool contains_keyword(std::string_view text, std::string_view keyword);

// `weight` times the number of distinct keywords of `keywords` that occur in
// `text` (each tested as contains_keyword()). A keyword counts once however
// often it occurs; keywords that overlap in the text all count.
int keyword_score(std::string_view text, std::span<const std::string_view> keywords, int weight);

}  // namespace quorvane::planner

#endif  // QUORVANE_PLANNER_KEYWORD_MATCH_H_
