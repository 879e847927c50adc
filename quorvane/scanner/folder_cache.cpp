#include "quorvane/scanner/folder_cache.h"

#include <algorithm>
#include <utility>

#include "quorvane/errors.h"

namespace quorvane::scanner {

std::shared_ptr<const platform::DirectoryHandle> FolderCache::get(
    const std::filesystem::path& folder) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Newest first: files come folder by folder, so the folder asked for is
    // nearly always the one added last.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
      if (entry->folder == folder.native()) {
        entry->used = ++clock_;
        return entry->handle;
      }
    }
  }
  // Opened outside the lock: on a share the open waits on the network.
  std::shared_ptr<const platform::DirectoryHandle> handle;
  try {
    handle = std::make_shared<const platform::DirectoryHandle>(folder);
  } catch (const OSError&) {
    // The files are then opened by their whole paths, which reports why.
  }
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (entry->folder == folder.native()) return entry->handle;  // another thread was first
  }
  if (capacity_ == 0) return handle;
  if (entries_.size() >= capacity_) {
    const auto oldest =
        std::min_element(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.used < b.used; });
    entries_.erase(oldest);
  }
  entries_.push_back(Entry{folder.native(), handle, ++clock_});
  return handle;
}

}  // namespace quorvane::scanner
