/*
 * Answers questions about a finished scan: equality, total size, counts by category or type, and
 * the names shown for its folder and company. The figures are recomputed from the records on each
 * call, so they follow any change to them.
 */
#include "quorvane/scanner/scan_result.h"

#include <string>
#include <unordered_map>

#include "quorvane/platform/platform.h"
#include "quorvane/text/unicode.h"

namespace quorvane::scanner {

namespace {

// Keys keep the order of their first appearance: A, B, A gives (A, 2), (B, 1). The map stores
// indexes, which stay valid when the vector grows.
template <typename Key>
OrderedCounts count_in_order(const std::vector<models::FileRecord>& records, Key key) {
  OrderedCounts counts;
  std::unordered_map<std::string, size_t> position;
  for (const models::FileRecord& record : records) {
    const std::string& k = key(record);
    auto [it, inserted] = position.emplace(k, counts.size());
    if (inserted) counts.emplace_back(k, 0);
    ++counts[it->second].second;
  }
  return counts;
}

}  // namespace

// The log and the cache and read tallies are left out, so a scan served from the cache can equal
// one that read every file.
bool ScanResult::operator==(const ScanResult& other) const {
  return root == other.root && records == other.records &&
         skipped_system_files == other.skipped_system_files &&
         access_errors == other.access_errors && knowledge_base_plans == other.knowledge_base_plans;
}

int64_t ScanResult::total_size_bytes() const {
  int64_t total = 0;
  for (const models::FileRecord& record : records) total += record.size_bytes;
  return total;
}

OrderedCounts ScanResult::category_counts() const {
  return count_in_order(
      records, [](const models::FileRecord& r) -> const std::string& { return r.category; });
}

OrderedCounts ScanResult::type_counts() const {
  return count_in_order(
      records, [](const models::FileRecord& r) -> const std::string& { return r.display_type; });
}

std::string folder_name(const std::filesystem::path& folder) {
  std::filesystem::path named = folder;
  // A trailing separator leaves the filename empty: "/data/acme/" steps up to "/data/acme" and
  // gives "acme". A bare root has no relative path and gives an empty name.
  if (named.filename().empty() && named.has_relative_path()) named = named.parent_path();
  return platform::path_to_utf8(named.filename());
}

std::string company_text(const ScanResult& result, const std::optional<std::string>& company_name) {
  if (company_name && !company_name->empty()) return text::trim(*company_name);
  const std::string folder = folder_name(result.root);
  if (!folder.empty()) return text::trim(folder);
  return "企业";
}

}  // namespace quorvane::scanner
