#include "quorvane/analyzers/version_groups.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "quorvane/analyzers/document_checks.h"
#include "quorvane/platform/parallel_for.h"
#include "quorvane/platform/platform.h"
#include "quorvane/text/unicode.h"

namespace quorvane::analyzers {

VersionTitleKey version_title_key(const std::filesystem::path& path) {
  static const pattern::Pattern kMarker(VERSION_MARKER);
  static const pattern::Pattern kNonTitle(NON_TITLE_CHARACTERS);
  const std::string title = text::nfkc_casefold(file_stem_text(path));
  VersionTitleKey result;
  result.explicit_marker = kMarker.contains(title);
  result.key = kNonTitle.remove_all(kMarker.remove_all(title));
  return result;
}

namespace {

// The case-folded text of `folder`. Files come folder by folder, so each
// thread keeps the last folder it folded (at first the empty folder).
std::string folded_folder(const std::filesystem::path& folder) {
  thread_local std::filesystem::path::string_type last_folder;
  thread_local std::string last_folded;
  if (folder.native() != last_folder) {
    last_folded = text::casefold(platform::path_to_utf8(folder));
    last_folder = folder.native();
  }
  return last_folded;
}

}  // namespace

Groups find_version_groups(const std::vector<AnalysisInput>& items) {
  // Each file's family key depends on its path alone, and making it
  // (normalising, matching the markers) is most of the work: the keys are
  // made on all cores.
  struct Keyed {
    std::string folder;  // case-folded; empty when the title is too short
    VersionTitleKey title;
    size_t hash = 0;  // of the folder and the key
  };
  std::vector<Keyed> keyed(items.size());
  platform::parallel_for(items.size(), [&](size_t i) {
    const std::filesystem::path path(items[i].path);
    VersionTitleKey title = version_title_key(path);
    if (text::length(title.key) < kMinVersionKeyLength) return;
    Keyed& k = keyed[i];
    k.folder = folded_folder(path.parent_path());
    k.title = std::move(title);
    const std::hash<std::string_view> hash;
    k.hash = hash(k.folder) * 0x9E3779B97F4A7C15u ^ hash(k.title.key);
  });
  const auto same_family = [&keyed](size_t a, size_t b) {
    return keyed[a].folder == keyed[b].folder && keyed[a].title.key == keyed[b].title.key;
  };

  // The files with a key, sorted by its hash, then (only where hashes are
  // equal) by folder and key, then by index: each family's members are then
  // side by side in ascending order. Sorting numbers instead of gathering
  // the keys in a table keeps this part, which runs on one core, short.
  std::vector<std::pair<size_t, size_t>> by_hash;  // (hash, index)
  by_hash.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (!keyed[i].title.key.empty()) by_hash.emplace_back(keyed[i].hash, i);
  }
  std::sort(by_hash.begin(), by_hash.end(), [&keyed](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const Keyed& x = keyed[a.second];
    const Keyed& y = keyed[b.second];
    return std::tie(x.folder, x.title.key, a.second) < std::tie(y.folder, y.title.key, b.second);
  });

  Groups groups;
  for (size_t from = 0, to = 0; from < by_hash.size(); from = to) {
    to = from + 1;
    bool explicit_marker = keyed[by_hash[from].second].title.explicit_marker;
    while (to < by_hash.size() && by_hash[to].first == by_hash[from].first &&
           same_family(by_hash[from].second, by_hash[to].second)) {
      explicit_marker = explicit_marker || keyed[by_hash[to].second].title.explicit_marker;
      ++to;
    }
    if (to - from < 2 || !explicit_marker) continue;
    std::vector<size_t> members;
    std::set<std::string> names;
    std::set<std::string> texts;
    for (size_t m = from; m < to; ++m) {
      const size_t i = by_hash[m].second;
      members.push_back(i);
      names.insert(
          text::casefold(platform::path_to_utf8(std::filesystem::path(items[i].path).filename())));
      const TextHash& text_hash = items[i].summary.normalized_text_hash;
      if (!text_hash.empty()) texts.insert(text_hash.hex());
    }
    if (names.size() < 2 || texts.size() == 1) continue;
    groups.push_back(std::move(members));
  }
  // Groups in the order of their smallest index; no two share a member.
  std::sort(groups.begin(), groups.end(),
            [](const std::vector<size_t>& a, const std::vector<size_t>& b) {
              return a.front() < b.front();
            });
  return groups;
}

}  // namespace quorvane::analyzers
