// POSIX implementation of the output-file primitives.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "quorvane/platform/os_error.h"
#include "quorvane/platform/output_file.h"

namespace quorvane::platform {

namespace {

// Closes `fd`, reporting a failure of the close itself (a delayed write
// error on some file systems).
void close_checked(int fd, const fs::path& path) {
  // An interrupted close counts as done: Linux has already released the descriptor, and a second
  // close could hit one another thread just opened.
  if (::close(fd) != 0 && errno != EINTR) throw_errno(errno, path);
}

}  // namespace

// Claims a name by creating the empty file itself, then closes it, so the caller gets a path and
// no descriptor.
fs::path create_unique_file(const fs::path& folder, std::string_view prefix) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = unique_file_name(prefix);
    fs::path path = folder / name;
    // O_EXCL makes the existence test and the creation one step, so two processes cannot both get
    // the same name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close_checked(fd, path);
      return path;
    }
    // Only a taken name earns another try; an error such as a missing folder ends the loop at
    // once.
    if (errno != EEXIST) throw_errno(errno, folder);
  }
  throw_errno(EEXIST, folder);
}

void write_whole_file(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) throw_errno(errno, path);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Closing may overwrite errno, so the write's error is saved first.
      const int err = errno;
      ::close(fd);
      throw_errno(err, path);
    }
    // A write may be partial: if 4 of 10 bytes went out, the next starts at offset 4 with 6 left.
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    throw_errno(err, path);
  }
  close_checked(fd, path);
}

void sync_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw_errno(errno, path);
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    throw_errno(err, path);
  }
  close_checked(fd, path);
}

void replace_file(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw_errno(errno, to);
}

void remove_file_quietly(const fs::path& path) noexcept { ::unlink(path.c_str()); }

}  // namespace quorvane::platform
