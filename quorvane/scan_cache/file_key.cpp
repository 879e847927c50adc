/*
 * Builds the value that a cached reading is matched by, copying the path's bytes, the given status
 * and the reading kind without touching the disk.
 */
#include "quorvane/scan_cache/file_key.h"

namespace quorvane::scan_cache {

std::string path_key(const std::filesystem::path& path) {
  const auto& native = path.native();
  // The length is in bytes: 10 two-byte units give 20, and size() alone would drop half.
  return std::string(reinterpret_cast<const char*>(native.data()),
                     native.size() * sizeof(native[0]));
}

FileKey file_key(const std::filesystem::path& path, const platform::FileStatus& status,
                 const ReadingKind& kind) {
  FileKey key;
  key.path = path_key(path);
  key.size = status.size;
  key.modified_seconds = status.modified_seconds;
  key.modified_nanoseconds = status.modified_nanoseconds;
  key.changed_seconds = status.changed_seconds;
  key.changed_nanoseconds = status.changed_nanoseconds;
  key.device = status.device;
  key.file_id = status.file_id;
  key.kind = kind;
  return key;
}

}  // namespace quorvane::scan_cache
