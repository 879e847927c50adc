// FileRecord: the record of one file found by one read-only scan.
//
// A plain, immutable value: later passes return modified copies. Fields are
// listed in their fixed order, which is also the order of to_dict().

#ifndef QUORVANE_MODELS_FILE_RECORD_H_
#define QUORVANE_MODELS_FILE_RECORD_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "quorvane/models/vocabulary.h"

#include "quorvane/platform/platform.h"

namespace quorvane::models {

struct FileRecord {
  std::string file_name;
  std::string relative_path;
  std::string category;
  std::string display_type;
  std::string extension;
  int64_t size_bytes = 0;
  std::string modified_at;
  std::string scan_status = SCANNED;
  std::string scan_note;
  std::string parse_status = NOT_PARSED;
  int64_t content_length = 0;
  int64_t document_scale = 0;
  std::string scale_unit;
  std::string parse_issue;
  std::string use_status = NOT_JUDGED;
  std::string issues;
  std::string priority;
  std::string recommendation;
  std::string duplicate_group;
  std::string version_group;
  std::string sensitive_risks;
  int64_t sensitive_risk_count = 0;
  std::string suggested_knowledge_base = PENDING;

  bool operator==(const FileRecord&) const = default;

  // Builds a record for the file at `path` lying under `root`: the file name,
  // relative path, extension, size and modification time come from the file
  // (its status read once, following links); the rest from `fields`, whose
  // values for those five are ignored. Throws OSError (or a kind of it) when
  // the status cannot be read, ValueError when `path` is not under `root`.
  static FileRecord from_path(const std::filesystem::path& path, const std::filesystem::path& root,
                              FileRecord fields);

  // The same, with the status already read (`status`, following links), so
  // that the file is not asked again.
  static FileRecord from_status(const std::filesystem::path& path,
                                const std::filesystem::path& root,
                                const platform::FileStatus& status, FileRecord fields);

  // One value of to_dict(): text or whole number.
  using Value = std::variant<std::string, int64_t>;
  // Field names and values in field order.
  std::vector<std::pair<std::string, Value>> to_dict() const;
};

// The extension of a file name as records carry it: the suffix from the last
// "." lower-cased by the full lower-case mapping, or "无扩展名" when the name
// has no suffix (no dot, or the only relevant dot first or last).
std::string extension_of(std::string_view file_name);

// The stem of a file name: the name without the suffix extension_of() finds.
std::string stem_of(std::string_view file_name);

// The raw suffix (original case, with its dot) or "" when there is none.
std::string_view suffix_of(std::string_view file_name);

}  // namespace quorvane::models

#endif  // QUORVANE_MODELS_FILE_RECORD_H_
