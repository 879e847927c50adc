// A folder held open so that its files can be opened and asked about by
// name: on a network share every component of a path is a round trip to
// the server each time the path is resolved, so files opened relative to
// their open folder cost one look-up instead of one per folder above them.

#ifndef QUORVANE_PLATFORM_DIRECTORY_HANDLE_H_
#define QUORVANE_PLATFORM_DIRECTORY_HANDLE_H_

#include <filesystem>

#include "quorvane/platform/platform.h"

namespace quorvane::platform {

class DirectoryHandle {
 public:
  // Opens the folder at `path` (following links) for looking up names in
  // it; nothing in it is read or changed. Throws OSError kinds naming the
  // path. Where the system has no such handles (Windows), nothing is opened
  // and the files are found by their full paths.
  explicit DirectoryHandle(const std::filesystem::path& path);
  ~DirectoryHandle();
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // The system's handle (a descriptor on POSIX systems), or -1 where there
  // is none.
  int native_handle() const { return handle_; }

 private:
  std::filesystem::path path_;
  int handle_ = -1;
};

// The status of the file at `path`, which lies directly in `folder`,
// following links, looked up by its name in the open folder. Throws OSError
// kinds naming `path`, as file_status does.
FileStatus file_status_in(const DirectoryHandle& folder, const std::filesystem::path& path);

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_DIRECTORY_HANDLE_H_
