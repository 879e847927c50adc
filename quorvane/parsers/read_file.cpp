#include "quorvane/parsers/read_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "quorvane/platform/os_error.h"

namespace quorvane {

std::string read_file_bytes(const std::filesystem::path& path) {
  // std::FILE in "rb" mode opens for reading only.
#if defined(_WIN32)
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(_wfopen(path.c_str(), L"rb"), std::fclose);
#else
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
#endif
  if (!file) platform::throw_os_error(std::error_code(errno, std::generic_category()), path);
  std::string data;
  char buffer[1 << 16];
  for (;;) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    data.append(buffer, n);
    if (n < sizeof buffer) {
      if (std::ferror(file.get())) {
        platform::throw_os_error(std::error_code(errno ? errno : EIO, std::generic_category()),
                                 path);
      }
      break;
    }
  }
  return data;
}

}  // namespace quorvane
