#include "quorvane/analyzers/duplicate_groups.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <unordered_map>

#include "quorvane/calendar/iso_time.h"
#include "quorvane/errors.h"
#include "quorvane/models/file_record.h"
#include "quorvane/platform/parallel_for.h"
#include "quorvane/text/unicode.h"

namespace quorvane::analyzers {
namespace {

// Union-find over item indexes; each component is named by its smallest
// index.
class Components {
 public:
  explicit Components(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }

  size_t find(size_t i) {
    while (parent_[i] != i) {
      parent_[i] = parent_[parent_[i]];
      i = parent_[i];
    }
    return i;
  }

  void join(size_t a, size_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<size_t> parent_;
};

bool has_copy_marker(std::string_view file_name) {
  const std::string stem = text::casefold(models::stem_of(file_name));
  return std::any_of(DUPLICATE_COPY_MARKERS.begin(), DUPLICATE_COPY_MARKERS.end(),
                     [&](std::string_view m) { return stem.find(m) != std::string::npos; });
}

}  // namespace

Groups find_duplicate_groups(const std::vector<AnalysisInput>& items,
                             const ByteHasher& hash_bytes) {
  // Signature -> the first index that had it; a later index with the same
  // signature joins that index's component.
  std::unordered_map<std::string, size_t> first_with;
  Components components(items.size());
  std::vector<bool> grouped(items.size(), false);
  auto add = [&](std::string signature, size_t index) {
    const auto [it, inserted] = first_with.try_emplace(std::move(signature), index);
    if (!inserted) {
      components.join(it->second, index);
      grouped[it->second] = grouped[index] = true;
    }
  };
  // Files of equal size are the only ones whose bytes can match, so a file
  // whose size no other file has is never read again.
  std::unordered_map<int64_t, size_t> files_of_size;
  for (const AnalysisInput& item : items) {
    if (item.record.size_bytes > 0) ++files_of_size[item.record.size_bytes];
  }
  // Hashing reads the files again; the files are independent.
  std::vector<std::string> byte_hashes(items.size());
  platform::parallel_for(items.size(), [&](size_t i) {
    const int64_t size = items[i].record.size_bytes;
    if (size <= 0 || files_of_size.find(size)->second < 2) return;
    if (items[i].byte_digest) {
      byte_hashes[i] = hex_digits(*items[i].byte_digest);
      return;
    }
    try {
      byte_hashes[i] = hash_bytes(items[i].path);
    } catch (const OSError&) {
      // A file that vanished or cannot be read only loses its byte signature.
    }
  });
  for (size_t i = 0; i < items.size(); ++i) {
    const AnalysisInput& item = items[i];
    if (!byte_hashes[i].empty()) add("binary:" + byte_hashes[i], i);
    const TextHash& text_hash = item.summary.normalized_text_hash;
    if (!text_hash.empty() && item.parsed.content_length >= kMinDuplicateContentLength) {
      add("text:" + text_hash.hex(), i);
    }
  }

  // Components in the order of their smallest index, members ascending.
  Groups groups;
  std::vector<size_t> group_of_root(items.size(), SIZE_MAX);
  for (size_t i = 0; i < items.size(); ++i) {
    if (!grouped[i]) continue;
    const size_t root = components.find(i);
    if (group_of_root[root] == SIZE_MAX) {
      group_of_root[root] = groups.size();
      groups.emplace_back();
    }
    groups[group_of_root[root]].push_back(i);
  }
  return groups;
}

size_t choose_primary(const std::vector<size_t>& indexes, const std::vector<AnalysisInput>& items) {
  using Score = std::tuple<int, int, calendar::Instant, int64_t, std::string>;
  auto score = [&](size_t i) {
    const AnalysisInput& item = items[i];
    return Score{item.parsed.status == models::DIRECT ? 1 : 0,
                 has_copy_marker(item.record.file_name) ? 0 : 1,
                 calendar::parse_iso_datetime(item.record.modified_at, calendar::NaiveTime::kLocal),
                 item.record.content_length, text::casefold(item.record.relative_path)};
  };
  size_t best = indexes.at(0);
  Score best_score = score(best);
  for (size_t i : indexes) {
    Score s = score(i);
    if (s > best_score || (s == best_score && i < best)) {
      best = i;
      best_score = std::move(s);
    }
  }
  return best;
}

}  // namespace quorvane::analyzers
