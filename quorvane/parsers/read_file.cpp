#include "quorvane/parsers/read_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "quorvane/platform/os_error.h"
#include "quorvane/platform/platform.h"

namespace quorvane {

namespace {

[[noreturn]] void throw_errno(int err, const std::filesystem::path& path) {
  platform::throw_os_error(std::error_code(err, std::generic_category()), path);
}

}  // namespace

std::string read_file_bytes(const std::filesystem::path& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::open_read_only(path),
                                                             std::fclose);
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
