// The checks that judge one file on its own: garbled text, age, unclear
// name or filing place, attachment or template.

#ifndef QUORVANE_ANALYZERS_DOCUMENT_CHECKS_H_
#define QUORVANE_ANALYZERS_DOCUMENT_CHECKS_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "quorvane/calendar/iso_time.h"
#include "quorvane/pattern/pattern.h"

namespace quorvane::analyzers {

// Stems that say nothing about the content; each must match the whole stem.
inline constexpr std::array<pattern::PatternSource, 3> BAD_NAME_PATTERNS = {{
    {R"(^(新建(文档|文件|文件夹)?|未命名|副本|复件)(\s*\(\d+\)|\s*\d+)?$)", {.ignore_case = true}},
    {R"(^\d{1,4}$)", {}},
    {R"(^(最终|最新版|新版本|final)(版)?\s*\d*$)", {.ignore_case = true}},
}};

// Folder names that say nothing about where a file belongs.
inline constexpr std::array<std::string_view, 6> BAD_FOLDER_NAMES = {
    "临时", "其他", "待整理", "未分类", "临时资料", "新建文件夹"};

// A stem that names an attachment or a template.
inline constexpr pattern::PatternSource ATTACHMENT_TEMPLATE_PATTERN{R"(附件|模[板版])",
                                                                    {.ignore_case = true}};

// The characters of a text that are not white space, and how many of them
// are suspicious (U+FFFD, or general category Cc, Cn, Co or Cs).
struct GarbledCount {
  int64_t considered = 0;
  int64_t suspicious = 0;

  bool operator==(const GarbledCount&) const = default;
};

// Counts the considered and suspicious characters of `text`.
GarbledCount count_garbled(std::string_view text);

// suspicious / considered; 0 when nothing was considered.
double garbled_ratio(const GarbledCount& count);

// The share of suspicious characters among the characters of `text` that are
// not white space: garbled_ratio(count_garbled(text)).
double garbled_ratio(std::string_view text);

// Whole days from `modified_at` (ISO-8601; UTC when it has no offset) to
// `now`, divided by 365.25; 0 when `modified_at` lies after `now`. Throws
// ValueError when `modified_at` is not an ISO-8601 date-time.
double age_in_years(std::string_view modified_at, calendar::Instant now);

// True when the trimmed stem of the file name matches one of
// BAD_NAME_PATTERNS, or when a component of the path above the file (root
// and scanned folder included), trimmed and case-folded, is one of
// BAD_FOLDER_NAMES case-folded.
bool has_bad_name(const std::filesystem::path& path);

// True when the NFKC form of the file's stem contains
// ATTACHMENT_TEMPLATE_PATTERN.
bool is_attachment_or_template(const std::filesystem::path& path);

// The stem of the path's file name as text (the name without the extension
// records carry).
std::string file_stem_text(const std::filesystem::path& path);

}  // namespace quorvane::analyzers

#endif  // QUORVANE_ANALYZERS_DOCUMENT_CHECKS_H_
