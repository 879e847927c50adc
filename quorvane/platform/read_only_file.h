// One file opened for reading only, once: its status and its bytes are read
// through the one handle, so a file on a network share costs one open and
// one metadata request however it is read afterwards.

#ifndef QUORVANE_PLATFORM_READ_ONLY_FILE_H_
#define QUORVANE_PLATFORM_READ_ONLY_FILE_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "quorvane/platform/directory_handle.h"
#include "quorvane/platform/platform.h"

namespace quorvane::platform {

class ReadOnlyFile {
 public:
#ifdef _WIN32
  using NativeHandle = void*;  // HANDLE
#else
  using NativeHandle = int;
#endif

  // Opens `path` for reading only and reads its status through the handle.
  // The open never waits (a named pipe without a writer opens at once), does
  // not change the file's access time where the system allows it, and works
  // for paths beyond the Windows 260-character limit. Anything may be opened;
  // is_regular() tells whether it is an ordinary file. Throws OSError kinds
  // naming the path.
  explicit ReadOnlyFile(const std::filesystem::path& path);
  // The same, finding the file by its name in `folder`, the open folder it
  // lies in.
  ReadOnlyFile(const DirectoryHandle& folder, const std::filesystem::path& path);
  // Takes over `handle`, one already open for reading (a file passed from
  // another process), and reads its status through it; `path` names the
  // file in messages. The handle is closed by the object, or here when its
  // status cannot be read. Whatever the handle is, is_regular() tells
  // whether it is an ordinary file. Throws OSError kinds naming the path.
  static std::unique_ptr<ReadOnlyFile> adopt(NativeHandle handle,
                                             const std::filesystem::path& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // The status read when the file was opened.
  const FileStatus& status() const { return status_; }

  // True for an ordinary file on a disk; false for a device, pipe or socket
  // named like a document, which must not be read.
  bool is_regular() const { return regular_; }

  // Reads up to `size` bytes at `offset` into `out` and returns how many were
  // read; fewer than asked only at the end of the file. Safe from several
  // threads at once. Throws OSError kinds naming the path.
  size_t read_at(uint64_t offset, char* out, size_t size) const;

  const std::filesystem::path& path() const { return path_; }

  // The system's handle, owned by this object.
  NativeHandle native_handle() const { return handle_; }

 private:
  ReadOnlyFile(NativeHandle handle, const std::filesystem::path& path);
  void open(const DirectoryHandle* folder);
  // Reads status_ and regular_ through handle_; closes it and throws when
  // it cannot.
  void read_status();

  std::filesystem::path path_;
  NativeHandle handle_;
  FileStatus status_;
  bool regular_ = false;
};

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_READ_ONLY_FILE_H_
