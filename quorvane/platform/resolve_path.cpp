
#include "quorvane/platform/platform.h"

namespace quorvane::platform {

namespace {

bool is_separator(fs::path::value_type c) { return c == '/' || c == fs::path::preferred_separator; }

}  // namespace

fs::path resolve_path(const fs::path& path) {
  fs::path p = path;
  const fs::path::string_type& raw = path.native();
  if (!raw.empty() && raw[0] == '~' && (raw.size() == 1 || is_separator(raw[1]))) {
    const fs::path home = home_folder();
    if (!home.empty()) p = home / raw.substr(raw.size() == 1 ? 1 : 2);
  }
  std::error_code ec;
  fs::path absolute = fs::absolute(p, ec);
  if (ec) absolute = p;
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  if (ec) resolved = absolute.lexically_normal();
  // Drop a trailing separator so the root prints like any other folder.
  if (resolved.has_relative_path() && !resolved.has_filename()) {
    resolved = resolved.parent_path();
  }
  return resolved;
}

}  // namespace quorvane::platform
