// FileKey: what a cached reading of one file is valid for. A file whose key
// is unchanged since it was read has the same bytes, and reading them again
// would give the same result.

#ifndef QUORVANE_SCAN_CACHE_FILE_KEY_H_
#define QUORVANE_SCAN_CACHE_FILE_KEY_H_

#include <cstdint>
#include <filesystem>
#include <string>

#include "quorvane/platform/platform.h"

namespace quorvane::scan_cache {

// How files are read: a reading made another way is not reused.
struct ReadingKind {
  int64_t version = 0;        // raised whenever reading or summarising changes
  bool reading_data = false;  // the optional reading data is installed
  bool operator==(const ReadingKind&) const = default;
};

struct FileKey {
  std::string path;  // the native path's bytes
  int64_t size = 0;
  int64_t modified_seconds = 0;
  int32_t modified_nanoseconds = 0;
  int64_t changed_seconds = 0;
  int32_t changed_nanoseconds = 0;
  uint64_t device = 0;
  uint64_t file_id = 0;
  ReadingKind kind;

  bool operator==(const FileKey&) const = default;
};

// The native bytes of `path` (UTF-16 code units on Windows, as stored).
std::string path_key(const std::filesystem::path& path);

// The key of the file at `path` with `status`, read as `kind`.
FileKey file_key(const std::filesystem::path& path, const platform::FileStatus& status,
                 const ReadingKind& kind);

}  // namespace quorvane::scan_cache

#endif  // QUORVANE_SCAN_CACHE_FILE_KEY_H_
