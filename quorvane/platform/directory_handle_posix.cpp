#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quorvane/platform/directory_handle.h"
#include "quorvane/platform/long_path.h"
#include "quorvane/platform/os_error.h"
#include "quorvane/platform/stat_status.h"

namespace quorvane::platform {

DirectoryHandle::DirectoryHandle(const std::filesystem::path& path) : path_(path) {
#ifdef O_PATH
  // Only for looking up names: the folder is not read, and its access
  // time stays as it was.
  const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  handle_ = open_any_length(path, flags);
  if (handle_ < 0) throw_errno(errno, path);
}

DirectoryHandle::~DirectoryHandle() { ::close(handle_); }

FileStatus file_status_in(const DirectoryHandle& folder, const std::filesystem::path& path) {
  struct stat st;
  if (::fstatat(folder.native_handle(), path.filename().c_str(), &st, 0) != 0) {
    throw_errno(errno, path);
  }
  return status_from_stat(st);
}

}  // namespace quorvane::platform
