// Windows only: paths in the form the wide-character API takes for any
// length.

#ifndef QUORVANE_PLATFORM_WINDOWS_PATH_H_
#define QUORVANE_PLATFORM_WINDOWS_PATH_H_

#include <filesystem>
#include <string>

namespace quorvane::platform {

// The absolute path with the \\?\ (or \\?\UNC\) prefix that lifts the
// 260-character limit.
inline std::wstring long_path(const std::filesystem::path& path) {
  std::wstring p = std::filesystem::absolute(path).native();
  if (p.rfind(L"\\\\?\\", 0) == 0) return p;
  if (p.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + p.substr(2);
  return L"\\\\?\\" + p;
}

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_WINDOWS_PATH_H_
