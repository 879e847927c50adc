/*
 * Builds file records from a path, its scan root and a file status, and flattens them into name
 * and value pairs. from_path reads the status and hands over to from_status, which derives the
 * name, relative path, extension, size and time and keeps the caller's other fields. The relative
 * path is cut from the path's text when its form is simple, and otherwise found by comparing
 * components. The extension and stem both rest on suffix_of, so they agree on where a name splits.
 */
#include "quorvane/models/file_record.h"

#include <optional>

#include "quorvane/calendar/civil.h"
#include "quorvane/errors.h"
#include "quorvane/platform/platform.h"
#include "quorvane/text/unicode.h"

namespace quorvane::models {

namespace {

// The platform's path separator, "\\" on Windows and "/" elsewhere.
constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

bool is_separator(std::filesystem::path::value_type c) {
#ifdef _WIN32
  return c == L'/' || c == L'\\';
#else
  return c == '/';
#endif
}

// When `path` is `root`, one separator and then names joined by single
// separators, as a walk makes it: the names after `root`'s, taken as one
// piece instead of name by name. Otherwise nothing.
std::optional<std::string> plain_relative_text(const std::filesystem::path& path,
                                               const std::filesystem::path& root) {
  const std::filesystem::path::string_type& p = path.native();
  const std::filesystem::path::string_type& r = root.native();
  // Requiring `p` to be longer than `r` also keeps p[start] below within bounds.
  if (r.empty() || p.size() <= r.size() || p.compare(0, r.size(), r) != 0) return std::nullopt;
  size_t start = r.size();
  if (!is_separator(r.back())) {
    // A shared text prefix is not enough: with root "/data", "/database/x" has 'b' at index 5 and
    // is turned away, while "/data/a/b.txt" moves on to index 6 and gives "a/b.txt". A root that
    // ends in a separator, such as "/", skips this step.
    if (!is_separator(p[start])) return std::nullopt;
    ++start;
  }
  // Doubled or trailing separators are left to the component walk, which drops the empty names
  // they may produce.
  if (start >= p.size() || is_separator(p[start]) || is_separator(p.back())) return std::nullopt;
  for (size_t i = start + 1; i < p.size(); ++i) {
    if (is_separator(p[i]) && is_separator(p[i - 1])) return std::nullopt;
  }
  std::string out = platform::native_to_utf8(p.substr(start));
  // Matters on Windows, where "/" also separates names; records then carry one separator whichever
  // was used.
  for (char& c : out) {
    if (c == '/') c = kSeparator;
  }
  return out;
}

// The path's components after `root`'s, or throws ValueError when `path`
// does not lie under `root`.
std::string relative_text(const std::filesystem::path& path, const std::filesystem::path& root) {
  if (std::optional<std::string> plain = plain_relative_text(path, root)) return *plain;
  auto p = path.begin();
  // Each named component of `root` must match the next one of `path`; afterwards `p` stands at the
  // first name below the root.
  for (auto r = root.begin(); r != root.end(); ++r) {
    if (r->empty()) continue;  // a trailing separator in `root`, matching no name
    if (p == path.end() || *p != *r) {
      throw ValueError("'" + platform::path_to_utf8(path) + "' is not in the subpath of '" +
                       platform::path_to_utf8(root) + "'");
    }
    ++p;
  }
  std::string out;
  for (; p != path.end(); ++p) {
    if (p->empty()) continue;
    if (!out.empty()) out.push_back(kSeparator);
    out += platform::path_to_utf8(*p);
  }
  // Nothing is left when both paths name the same folder, and a record needs a non-empty relative
  // path.
  if (out.empty()) {
    throw ValueError("'" + platform::path_to_utf8(path) + "' is the scan root itself");
  }
  return out;
}

}  // namespace

// "a.tar.gz" gives ".gz"; ".profile" and "name." give nothing. The result is a view into
// `file_name`, so it must not outlive that text.
std::string_view suffix_of(std::string_view file_name) {
  const size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == file_name.size()) return {};
  return file_name.substr(dot);
}

std::string extension_of(std::string_view file_name) {
  const std::string_view suffix = suffix_of(file_name);
  if (suffix.empty()) return NO_EXTENSION;
  return text::lower(suffix);
}

std::string stem_of(std::string_view file_name) {
  const std::string_view suffix = suffix_of(file_name);
  // Removes as many bytes as the suffix has: "report.PDF" is 10 long, less 4, leaving "report".
  return std::string(file_name.substr(0, file_name.size() - suffix.size()));
}

FileRecord FileRecord::from_path(const std::filesystem::path& path,
                                 const std::filesystem::path& root, FileRecord fields) {
  // The status is read before the path is checked against `root`, so a file that cannot be read
  // raises its own error first, even outside the root.
  return from_status(path, root, platform::file_status(path), std::move(fields));
}

FileRecord FileRecord::from_status(const std::filesystem::path& path,
                                   const std::filesystem::path& root,
                                   const platform::FileStatus& status, FileRecord fields) {
  // Takes over the caller's fields first, so that the derived values below replace whatever
  // `fields` held for them.
  FileRecord record = std::move(fields);
  record.file_name = platform::path_to_utf8(path.filename());
  record.relative_path = relative_text(path, root);
  record.extension = extension_of(record.file_name);
  record.size_bytes = status.size;
  record.modified_at = calendar::iso_local_text(status.modified_seconds);
  return record;
}

std::vector<std::pair<std::string, FileRecord::Value>> FileRecord::to_dict() const {
  return {
      {"file_name", file_name},
      {"relative_path", relative_path},
      {"category", category},
      {"display_type", display_type},
      {"extension", extension},
      {"size_bytes", size_bytes},
      {"modified_at", modified_at},
      {"scan_status", scan_status},
      {"scan_note", scan_note},
      {"parse_status", parse_status},
      {"content_length", content_length},
      {"document_scale", document_scale},
      {"scale_unit", scale_unit},
      {"parse_issue", parse_issue},
      {"use_status", use_status},
      {"issues", issues},
      {"priority", priority},
      {"recommendation", recommendation},
      {"duplicate_group", duplicate_group},
      {"version_group", version_group},
      {"sensitive_risks", sensitive_risks},
      {"sensitive_risk_count", sensitive_risk_count},
      {"suggested_knowledge_base", suggested_knowledge_base},
  };
}

}  // namespace quorvane::models
