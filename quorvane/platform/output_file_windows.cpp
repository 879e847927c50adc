// Windows implementation of the output-file primitives. Paths go to the
// wide-character API with the \\?\ prefix, so long paths work.

#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <string>

#include "quorvane/platform/os_error.h"
#include "quorvane/platform/output_file.h"
#include "quorvane/platform/platform.h"
#include "quorvane/platform/windows_handle.h"
#include "quorvane/platform/windows_path.h"

namespace quorvane::platform {

// Creates an empty file under a name not yet taken in `folder`, trying up to 100 names before
// giving up with file_exists.
fs::path create_unique_file(const fs::path& folder, std::string_view prefix) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = unique_file_name(prefix);
    fs::path path = folder / utf8_to_path(name);
    Handle h(::CreateFileW(long_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.valid()) return path;
    // Only a name collision leads to another try; other errors are thrown at once, naming the
    // folder.
    if (::GetLastError() != ERROR_FILE_EXISTS) throw_last_error(folder);
  }
  throw_os_error(std::make_error_code(std::errc::file_exists), folder);
}

void write_whole_file(const fs::path& path, std::string_view bytes) {
  // TRUNCATE_EXISTING empties the file but never creates one, so a missing `path` is an error.
  Handle h(::CreateFileW(long_path(path).c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) throw_last_error(path);
  size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(h.get(), bytes.data() + done, chunk, &written, nullptr))
      throw_last_error(path);
    done += written;
  }
  if (!::FlushFileBuffers(h.get())) throw_last_error(path);
}

void sync_file(const fs::path& path) {
  // FlushFileBuffers needs a handle with write access, although nothing is written here.
  Handle h(::CreateFileW(long_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) throw_last_error(path);
  if (!::FlushFileBuffers(h.get())) throw_last_error(path);
}

void replace_file(const fs::path& from, const fs::path& to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy;
  // write-through delays the return until the move is on disk.
  if (!::MoveFileExW(long_path(from).c_str(), long_path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    throw_last_error(to);
  }
}

void remove_file_quietly(const fs::path& path) noexcept { ::DeleteFileW(long_path(path).c_str()); }

}  // namespace quorvane::platform
