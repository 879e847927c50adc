#include "quorvane/scanner/classify.h"

#include "quorvane/models/file_types.h"
#include "quorvane/platform/platform.h"
#include "quorvane/text/unicode.h"

namespace quorvane::scanner {

Classification classify_file(const std::filesystem::path& path) {
  const models::ExtensionRow& row = models::extension_row(platform::path_to_utf8(path.filename()));
  return {row.category, row.display_type, row.note};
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
  return (attributes & (platform::kAttributeHidden | platform::kAttributeSystem)) != 0;
}

}  // namespace quorvane::scanner
