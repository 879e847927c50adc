#include "quorvane/analyzers/version_groups.h"

#include <filesystem>
#include <set>
#include <string>
#include <unordered_map>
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
  struct Family {
    std::vector<size_t> members;
    bool explicit_marker = false;
  };
  // Each file's family key depends on its path alone, and making it
  // (normalising, matching the markers) is most of the work: the keys are
  // made on all cores, then the families gathered in order.
  struct Keyed {
    std::string folder;  // case-folded; empty when the title is too short
    VersionTitleKey title;
  };
  std::vector<Keyed> keyed(items.size());
  platform::parallel_for(items.size(), [&](size_t i) {
    const std::filesystem::path path(items[i].path);
    VersionTitleKey title = version_title_key(path);
    if (text::length(title.key) < kMinVersionKeyLength) return;
    keyed[i].folder = folded_folder(path.parent_path());
    keyed[i].title = std::move(title);
  });
  // Case-folded folder and key, joined by a character neither holds ->
  // family; the families are in order of first occurrence.
  std::unordered_map<std::string, size_t> family_of;
  family_of.reserve(items.size());
  std::vector<Family> families;
  for (size_t i = 0; i < items.size(); ++i) {
    Keyed& k = keyed[i];
    if (k.title.key.empty()) continue;
    std::string family_key = std::move(k.folder);
    family_key += '\0';
    family_key += k.title.key;
    const auto [it, inserted] = family_of.try_emplace(std::move(family_key), families.size());
    if (inserted) families.emplace_back();
    Family& family = families[it->second];
    family.members.push_back(i);
    family.explicit_marker = family.explicit_marker || k.title.explicit_marker;
  }
  keyed = {};

  Groups groups;
  for (const Family& family : families) {
    if (family.members.size() < 2 || !family.explicit_marker) continue;
    std::set<std::string> names;
    std::set<std::string> texts;
    for (size_t i : family.members) {
      names.insert(
          text::casefold(platform::path_to_utf8(std::filesystem::path(items[i].path).filename())));
      const TextHash& text_hash = items[i].summary.normalized_text_hash;
      if (!text_hash.empty()) texts.insert(text_hash.hex());
    }
    if (names.size() < 2 || texts.size() == 1) continue;
    groups.push_back(family.members);
  }
  // Families are already in order of their first member, which is their
  // smallest index.
  return groups;
}

}  // namespace quorvane::analyzers
