/*
 * Finds the table row for a file name by its suffix, falling back to a fixed row when there is no
 * suffix or no match.
 */
#include "quorvane/models/file_types.h"

#include <span>
#include <string>

#include "quorvane/models/file_record.h"
#include "quorvane/text/unicode.h"

namespace quorvane::models {

const ExtensionRow& extension_row(std::string_view file_name) {
  const std::string_view suffix = suffix_of(file_name);
  if (suffix.empty()) return kNoSuffixRow;
  // The table suffixes are lower case, so "A.DOCX" becomes ".docx" and matches.
  const std::string key = text::lower(suffix);
  for (const auto& table : {std::span<const ExtensionRow>(SUPPORTED_DOCUMENTS),
                            std::span<const ExtensionRow>(LEGACY_DOCUMENTS),
                            std::span<const ExtensionRow>(OTHER_BUSINESS_FILES)}) {
    for (const ExtensionRow& row : table) {
      if (key == row.suffix) return row;
    }
  }
  return kOtherSuffixRow;
}

}  // namespace quorvane::models
