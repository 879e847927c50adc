// ScanResult: the outcome of one scan, made once by scan_folder and not
// changed afterwards.

#ifndef QUORVANE_SCANNER_SCAN_RESULT_H_
#define QUORVANE_SCANNER_SCAN_RESULT_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/models/file_record.h"
#include "quorvane/models/knowledge_base_plan.h"

namespace quorvane::scanner {

// Keys with their counts, in the order each key first occurs.
using OrderedCounts = std::vector<std::pair<std::string, int64_t>>;

struct ScanResult {
  std::filesystem::path root;               // absolute, tilde expanded, links resolved
  std::vector<models::FileRecord> records;  // sorted by relative path, file name
  int64_t skipped_system_files = 0;
  std::vector<std::string> access_errors;
  std::vector<models::KnowledgeBasePlan> knowledge_base_plans;
  // How the scan went rather than what it found: files whose kind is read
  // that were read, and those whose reading came from the scan cache; and
  // lines about the scan itself (the cache unavailable or started afresh).
  int64_t files_read = 0;
  int64_t files_from_cache = 0;
  std::vector<std::string> log;

  // Equal findings: the fields above the counts; a rescan from the cache
  // equals a full scan of the same folder.
  bool operator==(const ScanResult& other) const;

  int64_t total_files() const { return static_cast<int64_t>(records.size()); }
  int64_t total_size_bytes() const;
  OrderedCounts category_counts() const;
  OrderedCounts type_counts() const;
};

// The last component of `folder` as text; empty for a root such as "/".
std::string folder_name(const std::filesystem::path& folder);

// The name the outputs are made out to: the first non-empty of the typed
// company name, the scanned folder's name and "企业", then trimmed. A typed
// name of blanks only therefore gives an empty text.
std::string company_text(const ScanResult& result, const std::optional<std::string>& company_name);

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_SCAN_RESULT_H_
