// Version families: files in one folder whose names differ only by version,
// date or status marks.

#ifndef QUORVANE_ANALYZERS_VERSION_GROUPS_H_
#define QUORVANE_ANALYZERS_VERSION_GROUPS_H_

#include <filesystem>
#include <string>
#include <vector>

#include "quorvane/analyzers/analysis_input.h"
#include "quorvane/analyzers/duplicate_groups.h"
#include "quorvane/pattern/pattern.h"

namespace quorvane::analyzers {

// A version, date or status mark with the separators around it.
inline constexpr pattern::PatternSource VERSION_MARKER{
    R"((?ix)(?:[\s_\-（(\[]*(?:最终|最新版|新版本|修订版?|更新版|定稿|草稿|送审稿|发布版|正式版)"
    R"(|旧版|历史版|废弃版|备份|副本|复件|copy|final)\s*\d*)"
    R"(|[\s_\-（(\[]*v(?:er(?:sion)?)?\.?\s*\d+(?:\.\d+)*)"
    R"(|[\s_\-（(\[]*(?:19|20)\d{2}(?:[-_.年]\d{1,2})?(?:[-_.月]\d{1,2})?日?版?)"
    R"(|[\s_\-（(\[]*第?\d+(?:\.\d+)*版)[\s_\-）)\]]*)",
    {}};

// Any run of characters that are not content characters.
inline constexpr pattern::PatternSource NON_TITLE_CHARACTERS{R"([^\u3400-\u9fffA-Za-z0-9]+)", {}};

// Keys shorter than this many code points never form a version group.
inline constexpr size_t kMinVersionKeyLength = 3;

struct VersionTitleKey {
  std::string key;               // ideographs U+3400-U+9FFF, ASCII letters and digits only
  bool explicit_marker = false;  // the title held a VERSION_MARKER

  bool operator==(const VersionTitleKey&) const = default;
};

// The file's stem in NFKC and case-folded, with every VERSION_MARKER match
// and then every run of NON_TITLE_CHARACTERS removed.
VersionTitleKey version_title_key(const std::filesystem::path& path);

// Groups of indexes into `items` with the same folder (case-folded full
// path) and title key of at least kMinVersionKeyLength code points, kept
// when they have two or more members, at least one explicit marker, file
// names that differ after case folding, and either no readable text or more
// than one distinct normalized text (the summaries' normalized_text_hash).
// Each group is ascending; groups are ordered by their smallest index.
Groups find_version_groups(const std::vector<AnalysisInput>& items);

}  // namespace quorvane::analyzers

#endif  // QUORVANE_ANALYZERS_VERSION_GROUPS_H_
