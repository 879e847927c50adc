/*
 * Takes paths apart in two ways: path_names walks a filesystem path, while the other functions
 * search plain text for the platform's separators. The views that relative_folder and
 * last_component return point into the caller's text, which must outlive them.
 */
#include "quorvane/planner/path_parts.h"

#include "quorvane/platform/platform.h"

namespace quorvane::planner {

std::vector<std::string> path_names(const std::filesystem::path& path) {
  std::vector<std::string> names;
  // A trailing separator yields an empty last component, so "/a/./b/" gives "a" and "b".
  for (const std::filesystem::path& part : path.relative_path()) {
    if (part.empty() || part == ".") continue;
    names.push_back(platform::path_to_utf8(part));
  }
#ifdef _WIN32
  // "\\server\share\dir": the root name is "\\server", and the share, the
  // first name after it, is part of the path's root as well.
  const std::wstring root = path.root_name().native();
  const bool unc = root.size() > 2 && (root[0] == L'\\' || root[0] == L'/') &&
                   (root[1] == L'\\' || root[1] == L'/');
  if (unc && !names.empty()) names.erase(names.begin());
#endif
  return names;
}

namespace {

#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/";
#else
constexpr std::string_view kSeparators = "/";
#endif

}  // namespace

std::vector<std::string> split_relative_path(std::string_view relative_path) {
  std::vector<std::string> parts;
  size_t begin = 0;
  for (;;) {
    const size_t end = relative_path.find_first_of(kSeparators, begin);
    // At the last component end is npos, and substr cuts the oversized count to what remains.
    // Empty components are kept: "a//b" gives "a", "" and "b".
    parts.emplace_back(relative_path.substr(begin, end - begin));
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  return parts;
}

std::string_view relative_folder(std::string_view relative_path) {
  const size_t last = relative_path.find_last_of(kSeparators);
  return last == std::string_view::npos ? std::string_view() : relative_path.substr(0, last);
}

std::string_view last_component(std::string_view relative_path) {
  const size_t last = relative_path.find_last_of(kSeparators);
  // Without a separator the whole text is the file name.
  return last == std::string_view::npos ? relative_path : relative_path.substr(last + 1);
}

}  // namespace quorvane::planner
