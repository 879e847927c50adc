#include "quorvane/parsers/read_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "quorvane/platform/os_error.h"

namespace quorvane {

namespace {

[[noreturn]] void throw_errno(int err, const std::filesystem::path& path) {
  platform::throw_os_error(std::error_code(err, std::generic_category()), path);
}

}  // namespace

std::FILE* open_read_only(const std::filesystem::path& path) {
#if defined(_WIN32)
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) throw_errno(errno, path);
  return file;
#else
  // Without O_NONBLOCK, opening a named pipe waits for a writer forever. The
  // flag changes nothing for regular files.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw_errno(errno, path);
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    const int err = errno;
    ::close(fd);
    throw_errno(err, path);
  }
  return file;
#endif
}

std::string read_file_bytes(const std::filesystem::path& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open_read_only(path), std::fclose);
  std::string data;
  char buffer[1 << 16];
  for (;;) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    data.append(buffer, n);
    if (n < sizeof buffer) {
      if (std::ferror(file.get())) throw_errno(errno ? errno : EIO, path);
      break;
    }
  }
  return data;
}

}  // namespace quorvane
