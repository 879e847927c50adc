// Exact-duplicate groups: files with the same bytes or the same normalised
// text, and the file of each group to keep.

#ifndef QUORVANE_ANALYZERS_DUPLICATE_GROUPS_H_
#define QUORVANE_ANALYZERS_DUPLICATE_GROUPS_H_

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/analyzers/analysis_input.h"
#include "quorvane/analyzers/content_hashes.h"

namespace quorvane::analyzers {

// Name marks of a copy; a name without them is preferred as the one to keep.
inline constexpr std::array<std::string_view, 7> DUPLICATE_COPY_MARKERS = {
    "副本", "复件", "备份", "copy", "旧版", "历史版", "废弃"};

// Texts shorter than this many content characters never group by text.
inline constexpr int64_t kMinDuplicateContentLength = 20;

using Groups = std::vector<std::vector<size_t>>;

// Computes the byte signature of a file; throws OSError kinds when the file
// cannot be read.
using ByteHasher = std::function<std::string(const std::filesystem::path&)>;

// Groups of indexes into `items` linked by shared signatures: the bytes of
// every file with size above 0 (a file that cannot be read has none), and
// the summary's normalized_text_hash of every text with at least
// kMinDuplicateContentLength content characters. Two files share a group
// exactly when a chain of shared signatures links them. Each group is
// ascending; groups are ordered by their smallest index.
//
// Only a file whose recorded size another item shares can have the same bytes
// as another file, so the bytes of those files alone are hashed: an item's
// byte_digest when it has one, else `hash_bytes` (binary_hash unless a test
// gives another), possibly called from several threads at once.
Groups find_duplicate_groups(const std::vector<AnalysisInput>& items,
                             const ByteHasher& hash_bytes = binary_hash);

// The member of `indexes` to keep: the greatest of (read normally, no copy
// mark in the case-folded stem, modification time, content length,
// case-folded relative path), the smaller index on a full tie. A modification
// time without UTC offset is local time. Throws ValueError for a
// modification time that is not ISO-8601; `indexes` must not be empty.
size_t choose_primary(const std::vector<size_t>& indexes, const std::vector<AnalysisInput>& items);

}  // namespace quorvane::analyzers

#endif  // QUORVANE_ANALYZERS_DUPLICATE_GROUPS_H_
