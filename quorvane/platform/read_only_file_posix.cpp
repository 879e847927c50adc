#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/sysmacros.h>
#endif

#include <string>

#include "quorvane/platform/long_path.h"
#include "quorvane/platform/os_error.h"
#include "quorvane/platform/read_only_file.h"
#include "quorvane/platform/stat_status.h"

namespace quorvane::platform {

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path) : path_(path), handle_(-1) {
  open(nullptr);
}

ReadOnlyFile::ReadOnlyFile(const DirectoryHandle& folder, const std::filesystem::path& path)
    : path_(path), handle_(-1) {
  open(&folder);
}

ReadOnlyFile::ReadOnlyFile(NativeHandle handle, const std::filesystem::path& path)
    : path_(path), handle_(handle) {
  read_status();
}

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::adopt(NativeHandle handle,
                                                  const std::filesystem::path& path) {
  return std::unique_ptr<ReadOnlyFile>(new ReadOnlyFile(handle, path));
}

void ReadOnlyFile::open(const DirectoryHandle* folder) {
  const std::filesystem::path& path = path_;
  // By name in the open folder, or by the whole path.
  const int at = folder != nullptr ? folder->native_handle() : AT_FDCWD;
  const std::string name_text = folder != nullptr ? path.filename().native() : path.native();
  // Without O_NONBLOCK, opening a named pipe waits for a writer forever. The
  // flag changes nothing for regular files.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  // By the whole path, of any length, when no folder is given.
  const auto open_with = [&](int with) {
    return folder != nullptr ? ::openat(at, name_text.c_str(), with) : open_any_length(path, with);
  };
#ifdef O_NOATIME
  // An audit should not change when the files were last read. The system
  // allows this only to the file's owner; others open without it.
  handle_ = open_with(flags | O_NOATIME);
  if (handle_ < 0 && errno == EPERM) handle_ = open_with(flags);
#else
  handle_ = open_with(flags);
#endif
  if (handle_ < 0) throw_errno(errno, path);
  read_status();
}

void ReadOnlyFile::read_status() {
  if (handle_ < 0) throw_errno(EBADF, path_);
#if defined(__linux__) && defined(STATX_BASIC_STATS)
  // The open (here, or in the process that passed the handle) brought the
  // file's attributes up to date, so they are taken as the system holds them rather than asked of
  // the server again (a network share would answer with one more round trip).
  constexpr unsigned kWanted = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_INO;
  struct statx sx;
  if (::statx(handle_, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, kWanted, &sx) == 0 &&
      (sx.stx_mask & kWanted) == kWanted) {
    status_.size = static_cast<int64_t>(sx.stx_size);
    status_.modified_seconds = static_cast<int64_t>(sx.stx_mtime.tv_sec);
    status_.modified_nanoseconds = static_cast<int32_t>(sx.stx_mtime.tv_nsec);
    status_.changed_seconds = static_cast<int64_t>(sx.stx_ctime.tv_sec);
    status_.changed_nanoseconds = static_cast<int32_t>(sx.stx_ctime.tv_nsec);
    // The same device number stat gives, so both name the file alike.
    status_.device = static_cast<uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    status_.file_id = static_cast<uint64_t>(sx.stx_ino);
    status_.is_directory = S_ISDIR(sx.stx_mode);
    regular_ = S_ISREG(sx.stx_mode);
    return;
  }
#endif
  struct stat st;
  if (::fstat(handle_, &st) != 0) {
    const int err = errno;
    ::close(handle_);
    throw_errno(err, path_);
  }
  status_ = status_from_stat(st);
  regular_ = S_ISREG(st.st_mode);
}

ReadOnlyFile::~ReadOnlyFile() { ::close(handle_); }

size_t ReadOnlyFile::read_at(uint64_t offset, char* out, size_t size) const {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(handle_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno(errno, path_);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace quorvane::platform
