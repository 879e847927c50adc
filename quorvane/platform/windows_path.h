// Windows only: paths in the form the wide-character API takes for any
// length.

#ifndef QUORVANE_PLATFORM_WINDOWS_PATH_H_
#define QUORVANE_PLATFORM_WINDOWS_PATH_H_

#include <filesystem>
#include <string>

namespace quorvane::platform {

// The absolute path with the \\?\ (or \\?\UNC\) prefix that lifts the
// 260-character limit. The system takes such a path as it is, so it is
// normalised first, as the system would any other path: separators become
// backslashes and "." and ".." steps are resolved.
inline std::wstring long_path(const std::filesystem::path& path) {
  const std::filesystem::path full = std::filesystem::absolute(path);
  if (full.native().rfind(L"\\\\?\\", 0) == 0) return full.native();
  const std::wstring p = full.lexically_normal().native();
  if (p.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + p.substr(2);
  return L"\\\\?\\" + p;
}

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_WINDOWS_PATH_H_
