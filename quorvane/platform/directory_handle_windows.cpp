#include "quorvane/platform/directory_handle.h"

namespace quorvane::platform {

// The Windows API opens files by full path; a share's client keeps its own
// cache of the folders above them.
DirectoryHandle::DirectoryHandle(const std::filesystem::path& path) : path_(path) {}

DirectoryHandle::~DirectoryHandle() = default;

FileStatus file_status_in(const DirectoryHandle& /*folder*/, const std::filesystem::path& path) {
  return file_status(path);
}

}  // namespace quorvane::platform
