/*
 * Looks a file's name up in the extension table, and decides which entries a folder walk leaves
 * out. Both forms of should_ignore apply the same name rules and then the same attribute test;
 * they differ only in whether the attribute bits are fetched here or handed in.
 */
#include "quorvane/scanner/classify.h"

#include "quorvane/models/file_types.h"
#include "quorvane/platform/platform.h"
#include "quorvane/text/unicode.h"

namespace quorvane::scanner {

Classification classify_file(const std::filesystem::path& path) {
  const models::ExtensionRow& row = models::extension_row(platform::path_to_utf8(path.filename()));
  return {row.category, row.display_type, row.note};
}

namespace {

// The rules that need only the entry's name.
bool ignored_by_name(const std::filesystem::path& path) {
  // The ignored lists are in lower case and compared exactly, so the name is lowered first:
  // "Thumbs.DB" becomes "thumbs.db" and matches.
  const std::string name = text::lower(platform::path_to_utf8(path.filename()));
  if (name.starts_with(".")) return true;
  for (const char* ignored : IGNORED_NAMES) {
    if (name == ignored) return true;
  }
  for (const char* ignored : IGNORED_DIRECTORIES) {
    if (name == ignored) return true;
  }
  for (const char* prefix : IGNORED_PREFIXES) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

bool hidden_or_system(uint32_t attributes) {
  // Either bit alone is enough.
  return (attributes & (platform::kAttributeHidden | platform::kAttributeSystem)) != 0;
}

}  // namespace

bool should_ignore(const std::filesystem::path& path) {
  // The name rules first: they cost nothing, the attributes may cost a call.
  return ignored_by_name(path) || hidden_or_system(platform::file_attributes(path));
}

bool should_ignore(const std::filesystem::path& path, uint32_t attributes) {
  return ignored_by_name(path) || hidden_or_system(attributes);
}

}  // namespace quorvane::scanner
