#include "quorvane/exporters/output_folder.h"

#include <cmath>
#include <system_error>

#include "quorvane/calendar/civil.h"
#include "quorvane/platform/os_error.h"
#include "quorvane/platform/platform.h"
#include "quorvane/scanner/scan_result.h"
#include "quorvane/text/unicode.h"

namespace quorvane::exporters {

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxNameLength = 60;
constexpr const char* kFallbackName = "企业";

bool replaced(char32_t c) {
  switch (c) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '/':
    case '\\':
    case '|':
    case '?':
    case '*':
      return true;
    default:
      return c <= 0x1F;
  }
}

// True when anything, a dangling link included, has the name `path`. Throws
// the OSError kind when the name cannot be looked up (too long for the file
// system, say), since no counter would make it free.
bool name_taken(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error == std::errc::no_such_file_or_directory) return false;
  if (error) platform::throw_os_error(error, path);
  return fs::exists(status);
}

}  // namespace

std::string sanitize_folder_name(std::string_view value) {
  const std::string trimmed = text::trim(value);
  std::u32string name;
  for (char32_t c : text::to_u32(trimmed)) name += replaced(c) ? U'_' : c;
  while (!name.empty() && (name.back() == U'.' || name.back() == U' ')) name.pop_back();
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  if (name.empty()) return kFallbackName;
  return text::to_utf8(name);
}

fs::path build_output_folder(const fs::path& source, const std::optional<std::string>& company_name,
                             std::optional<int64_t> epoch_seconds) {
  const fs::path folder = platform::resolve_path(source);
  const std::string name = company_name && !company_name->empty()
                               ? sanitize_folder_name(*company_name)
                               : sanitize_folder_name(scanner::folder_name(folder));
  const int64_t now =
      epoch_seconds ? *epoch_seconds : static_cast<int64_t>(std::floor(platform::now_seconds()));
  const std::string base = "Quorvane结果_" + name + "_" + calendar::stamp_text(now);
  // A root such as "/" or "C:\" is its own parent.
  const fs::path parent = folder.parent_path();
  fs::path candidate = parent / platform::utf8_to_path(base);
  for (int counter = 2; name_taken(candidate); ++counter) {
    candidate = parent / platform::utf8_to_path(base + "_" + std::to_string(counter));
  }
  return candidate;
}

}  // namespace quorvane::exporters
