/*
 * Judges one file by its text, its modification time and its path, each check standing on its own.
 * Text is walked one code point at a time into counts, and the ratio comes from those counts, so a
 * caller that holds them need not read the text again. The compiled patterns and folded folder
 * names are built on first use and shared between threads, while the verdict on the last folder is
 * kept per thread.
 */
#include "quorvane/analyzers/document_checks.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "quorvane/models/file_record.h"
#include "quorvane/platform/platform.h"
#include "quorvane/text/unicode.h"

namespace quorvane::analyzers {
namespace {

bool is_suspicious(char32_t c) {
  if (c < 0x80) return c < 0x20 || c == 0x7F;    // ASCII controls (white space was skipped)
  if (c >= 0x4E00 && c <= 0x9FFF) return false;  // CJK Unified Ideographs, all assigned
  // U+FFFD has general category So, so the category test below would let it pass.
  if (c == 0xFFFD) return true;
  const std::string_view category = text::general_category(c);
  return category == "Cc" || category == "Cn" || category == "Co" || category == "Cs";
}

const std::vector<pattern::Pattern>& bad_name_patterns() {
  static const std::vector<pattern::Pattern> kPatterns = [] {
    std::vector<pattern::Pattern> out;
    out.reserve(BAD_NAME_PATTERNS.size());
    for (const auto& source : BAD_NAME_PATTERNS) out.emplace_back(source);
    return out;
  }();
  return kPatterns;
}

const std::vector<std::string>& folded_bad_folder_names() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> out;
    out.reserve(BAD_FOLDER_NAMES.size());
    for (std::string_view name : BAD_FOLDER_NAMES) out.push_back(text::casefold(name));
    return out;
  }();
  return kNames;
}

// Whether a folder along `folder` has a bad name. Files come folder by
// folder, so each thread keeps its verdict on the last folder it was asked
// (at first the empty folder's, which has none).
bool in_bad_folder(const std::filesystem::path& folder) {
  thread_local std::filesystem::path::string_type last_folder;
  thread_local bool last_verdict = false;
  if (folder.native() == last_folder) return last_verdict;
  const std::vector<std::string>& bad = folded_bad_folder_names();
  bool verdict = false;
  for (const std::filesystem::path& component : folder) {
    // The whole component must match: " 临时 " is caught after trimming, "临时2" is not.
    const std::string name = text::casefold(text::trim(platform::path_to_utf8(component)));
    if (std::find(bad.begin(), bad.end(), name) != bad.end()) {
      verdict = true;
      break;
    }
  }
  // Folder and verdict change together; a new folder with the old verdict would misjudge the next
  // file in it.
  last_folder = folder.native();
  last_verdict = verdict;
  return verdict;
}

}  // namespace

GarbledCount count_garbled(std::string_view text) {
  GarbledCount count;
  // next_code_point moves `i` past the character, so the loop has no step of its own, and white
  // space is skipped before either count.
  for (size_t i = 0; i < text.size();) {
    const char32_t c = text::next_code_point(text, i);
    if (text::is_space(c)) continue;
    ++count.considered;
    count.suspicious += is_suspicious(c) ? 1 : 0;
  }
  return count;
}

double garbled_ratio(const GarbledCount& count) {
  if (count.considered == 0) return 0.0;
  return static_cast<double>(count.suspicious) / static_cast<double>(count.considered);
}

double garbled_ratio(std::string_view text) { return garbled_ratio(count_garbled(text)); }

double age_in_years(std::string_view modified_at, calendar::Instant now) {
  const calendar::Instant modified =
      calendar::parse_iso_datetime(modified_at, calendar::NaiveTime::kUtc);
  // Part days round down: 36 hours count as 1 day, and a time one hour ahead gives -1, which the
  // max below turns into 0. 730 days give about 1.9986, just short of two years.
  const auto days = std::chrono::floor<std::chrono::days>(now - modified).count();
  return std::max(0.0, static_cast<double>(days) / 365.25);
}

std::string file_stem_text(const std::filesystem::path& path) {
  return models::stem_of(platform::path_to_utf8(path.filename()));
}

bool has_bad_name(const std::filesystem::path& path) {
  // The patterns are anchored at both ends, so an untrimmed space could defeat them; "2024"
  // matches, "2024报告" does not.
  const std::string stem = text::trim(file_stem_text(path));
  for (const pattern::Pattern& p : bad_name_patterns()) {
    if (p.contains(stem)) return true;
  }
  return in_bad_folder(path.parent_path());
}

bool is_attachment_or_template(const std::filesystem::path& path) {
  static const pattern::Pattern kAttachment(ATTACHMENT_TEMPLATE_PATTERN);
  // This pattern is not anchored, so a stem such as "合同附件1" matches too.
  return kAttachment.contains(text::nfkc(file_stem_text(path)));
}

}  // namespace quorvane::analyzers
