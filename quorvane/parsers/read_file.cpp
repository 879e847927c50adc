/*
 * Reads a file through a C stream that is closed on every way out, either whole under a byte limit
 * or just its beginning. A read error is thrown with the path instead of being taken for the end
 * of the file.
 */
#include "quorvane/parsers/read_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "quorvane/errors.h"
#include "quorvane/platform/os_error.h"
#include "quorvane/platform/platform.h"

namespace quorvane::parsers {

using platform::throw_errno;

std::string read_file_bytes(const std::filesystem::path& path, uint64_t max_bytes) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::open_read_only(path),
                                                             std::fclose);
  // A file already larger than the limit is refused without reading it; one
  // that grows while it is read is caught below.
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size > max_bytes) {
    throw TextLimitError("文件内容过大：'" + platform::path_to_utf8(path) + "'");
  }
  std::string data;
  char buffer[1 << 16];
  for (;;) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    // data.size() never exceeds max_bytes here, so the subtraction cannot wrap. With a limit of
    // 100000, a first read of 65536 bytes leaves 34464, and a second of 40000 throws before being
    // appended.
    if (n > max_bytes - data.size()) {
      throw TextLimitError("文件内容过大：'" + platform::path_to_utf8(path) + "'");
    }
    data.append(buffer, n);
    // A short count means end of file or an error, which only ferror tells apart.
    if (n < sizeof buffer) {
      if (std::ferror(file.get())) throw_errno(errno ? errno : EIO, path);
      break;
    }
  }
  return data;
}

std::string read_file_prefix(const std::filesystem::path& path, size_t size) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::open_read_only(path),
                                                             std::fclose);
  std::string data(size, '\0');
  const size_t n = std::fread(data.data(), 1, size, file.get());
  if (n < size && std::ferror(file.get())) throw_errno(errno ? errno : EIO, path);
  data.resize(n);
  return data;
}

}  // namespace quorvane::parsers
