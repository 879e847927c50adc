// The open folders the fetching threads find files in. Files come in walk
// order, each folder's files together, so a few recently used folders cover
// almost every file and each folder's path is resolved about once.

#ifndef QUORVANE_SCANNER_FOLDER_CACHE_H_
#define QUORVANE_SCANNER_FOLDER_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "quorvane/platform/directory_handle.h"

namespace quorvane::scanner {

class FolderCache {
 public:
  explicit FolderCache(size_t capacity = 64) : capacity_(capacity) {}

  // The open folder at `folder`, opened on first use and kept while it is
  // among the most recently used; nullptr when it cannot be opened, and the
  // caller then goes by whole paths. Safe from several threads at once.
  std::shared_ptr<const platform::DirectoryHandle> get(const std::filesystem::path& folder);

 private:
  struct Entry {
    std::filesystem::path::string_type folder;
    std::shared_ptr<const platform::DirectoryHandle> handle;
    uint64_t used = 0;
  };

  const size_t capacity_;
  std::mutex mutex_;
  std::vector<Entry> entries_;
  uint64_t clock_ = 0;
};

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_FOLDER_CACHE_H_
