#include "quorvane/scanner/classify.h"

#include "quorvane/models/file_record.h"
#include "quorvane/platform/platform.h"
#include "quorvane/text/unicode.h"

namespace quorvane {

Classification classify_file(const std::filesystem::path& path) {
  const std::string name = platform::path_to_utf8(path.filename());
  const std::string_view suffix = suffix_of(name);
  if (suffix.empty()) {
    return {NO_SUFFIX_ROW.category, NO_SUFFIX_ROW.display_type, NO_SUFFIX_ROW.note};
  }
  const std::string key = text::lower(suffix);
  for (const auto& table : {std::span<const ExtensionRow>(SUPPORTED_DOCUMENTS),
                            std::span<const ExtensionRow>(LEGACY_DOCUMENTS),
                            std::span<const ExtensionRow>(OTHER_BUSINESS_FILES)}) {
    for (const ExtensionRow& row : table) {
      if (key == row.suffix) return {row.category, row.display_type, row.note};
    }
  }
  return {OTHER_SUFFIX_ROW.category, OTHER_SUFFIX_ROW.display_type, OTHER_SUFFIX_ROW.note};
}

bool should_ignore(const std::filesystem::path& path) {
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
  const uint32_t attributes = platform::file_attributes(path);
  return (attributes & (platform::ATTRIBUTE_HIDDEN | platform::ATTRIBUTE_SYSTEM)) != 0;
}

}  // namespace quorvane
