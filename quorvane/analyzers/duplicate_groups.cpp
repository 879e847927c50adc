#include "quorvane/analyzers/duplicate_groups.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "quorvane/calendar/iso_time.h"
#include "quorvane/errors.h"
#include "quorvane/models/file_record.h"
#include "quorvane/platform/parallel_for.h"
#include "quorvane/platform/sha256.h"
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

// One signature of one item: its kind, its digest and the item.
constexpr unsigned char kBytes = 0;
constexpr unsigned char kText = 1;
struct Signature {
  unsigned char kind;
  Digest digest;
  size_t index;

  bool same_as(const Signature& other) const {
    return kind == other.kind && digest == other.digest;
  }
  bool operator<(const Signature& other) const {
    return std::tie(kind, digest, index) < std::tie(other.kind, other.digest, other.index);
  }
};

// A byte signature `hash_bytes` gave, as a digest: binary_hash's 64
// hexadecimal digits read back, any other text digested.
Digest signature_digest(const std::string& signature) {
  if (signature.size() == 2 * std::tuple_size_v<Digest> && TextHash::valid(signature)) {
    return TextHash(signature).bytes();
  }
  platform::Sha256 sha;
  sha.update(signature.data(), signature.size());
  return sha.finish();
}

bool has_copy_marker(std::string_view file_name) {
  const std::string stem = text::casefold(models::stem_of(file_name));
  return std::any_of(DUPLICATE_COPY_MARKERS.begin(), DUPLICATE_COPY_MARKERS.end(),
                     [&](std::string_view m) { return stem.find(m) != std::string::npos; });
}

}  // namespace

Groups find_duplicate_groups(const std::vector<AnalysisInput>& items,
                             const ByteHasher& hash_bytes) {
  // Files of equal size are the only ones whose bytes can match, so a file
  // whose size no other file has is never read again.
  std::unordered_map<int64_t, size_t> files_of_size;
  files_of_size.reserve(items.size());
  for (const AnalysisInput& item : items) {
    if (item.record.size_bytes > 0) ++files_of_size[item.record.size_bytes];
  }
  // Hashing reads the files again; the files are independent.
  std::vector<std::optional<Digest>> byte_digests(items.size());
  platform::parallel_for(items.size(), [&](size_t i) {
    const int64_t size = items[i].record.size_bytes;
    if (size <= 0 || files_of_size.find(size)->second < 2) return;
    if (items[i].byte_digest) {
      byte_digests[i] = items[i].byte_digest;
      return;
    }
    try {
      byte_digests[i] = signature_digest(hash_bytes(items[i].path));
    } catch (const OSError&) {
      // A file that vanished or cannot be read only loses its byte signature.
    }
  });
  // Every signature with its item, sorted: items sharing a signature are
  // then side by side, and each joins the first of them.
  std::vector<Signature> signatures;
  signatures.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (byte_digests[i]) signatures.push_back(Signature{kBytes, *byte_digests[i], i});
    const TextHash& text_hash = items[i].summary.normalized_text_hash;
    if (!text_hash.empty() && items[i].parsed.content_length >= kMinDuplicateContentLength) {
      signatures.push_back(Signature{kText, text_hash.bytes(), i});
    }
  }
  byte_digests = {};
  std::sort(signatures.begin(), signatures.end());
  Components components(items.size());
  std::vector<bool> grouped(items.size(), false);
  for (size_t first = 0, end = 0; first < signatures.size(); first = end) {
    end = first + 1;
    while (end < signatures.size() && signatures[end].same_as(signatures[first])) {
      components.join(signatures[first].index, signatures[end].index);
      grouped[signatures[first].index] = grouped[signatures[end].index] = true;
      ++end;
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
