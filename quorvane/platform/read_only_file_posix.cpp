#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quorvane/platform/os_error.h"
#include "quorvane/platform/read_only_file.h"
#include "quorvane/platform/stat_status.h"

namespace quorvane::platform {

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path) : path_(path), handle_(-1) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer forever. The
  // flag changes nothing for regular files.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
#ifdef O_NOATIME
  // An audit should not change when the files were last read. The system
  // allows this only to the file's owner; others open without it.
  handle_ = ::open(path.c_str(), flags | O_NOATIME);
  if (handle_ < 0 && errno == EPERM) handle_ = ::open(path.c_str(), flags);
#else
  handle_ = ::open(path.c_str(), flags);
#endif
  if (handle_ < 0) throw_errno(errno, path);
  struct stat st;
  if (::fstat(handle_, &st) != 0) {
    const int err = errno;
    ::close(handle_);
    throw_errno(err, path);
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
