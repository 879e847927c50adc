// A temporary folder for one test, removed with everything in it at the end.

#ifndef QUORVANE_TESTS_SUPPORT_TEMP_DIR_H_
#define QUORVANE_TESTS_SUPPORT_TEMP_DIR_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` to `relative` (UTF-8 text path), creating parent folders,
  // and returns the full path.
  std::filesystem::path write(std::string_view relative, std::string_view bytes) const;

  // Creates folder `relative` with its parents and returns the full path.
  std::filesystem::path mkdir(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

// Reads a whole file.
std::string read_all(const std::filesystem::path& path);

}  // namespace quorvane::testing

#endif  // QUORVANE_TESTS_SUPPORT_TEMP_DIR_H_
