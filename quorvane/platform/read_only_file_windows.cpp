#define NOMINMAX
#include <windows.h>

#include <algorithm>

#include "quorvane/platform/filetime.h"
#include "quorvane/platform/os_error.h"
#include "quorvane/platform/read_only_file.h"
#include "quorvane/platform/windows_path.h"

namespace quorvane::platform {

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path)
    : path_(path), handle_(INVALID_HANDLE_VALUE) {
  open(nullptr);
}

// Windows opens by the whole path; see DirectoryHandle.
ReadOnlyFile::ReadOnlyFile(const DirectoryHandle& /*folder*/, const std::filesystem::path& path)
    : path_(path), handle_(INVALID_HANDLE_VALUE) {
  open(nullptr);
}

ReadOnlyFile::ReadOnlyFile(NativeHandle handle, const std::filesystem::path& path)
    : path_(path), handle_(handle) {
  read_status();
}

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::adopt(NativeHandle handle,
                                                  const std::filesystem::path& path) {
  return std::unique_ptr<ReadOnlyFile>(new ReadOnlyFile(handle, path));
}

void ReadOnlyFile::open(const DirectoryHandle* /*folder*/) {
  const std::filesystem::path& path = path_;
  // Other programs may keep reading, writing, renaming or deleting the file
  // while it is read; a program that holds it open without sharing makes
  // the open fail with a sharing violation, reported as a permission error.
  handle_ = ::CreateFileW(long_path(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) throw_last_error(path);
  read_status();
}

void ReadOnlyFile::read_status() {
  const DWORD type = ::GetFileType(handle_);
  // A pipe or character device (a handle passed from another process may
  // be one) has no file information: it is simply no ordinary file.
  if (type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR) {
    regular_ = false;
    return;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle_, &info)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle_);
    ::SetLastError(error);
    throw_last_error(path_);
  }
  status_ = status_from_handle(handle_, info);
  regular_ = !status_.is_directory && type == FILE_TYPE_DISK;
}

ReadOnlyFile::~ReadOnlyFile() { ::CloseHandle(handle_); }

size_t ReadOnlyFile::read_at(uint64_t offset, char* out, size_t size) const {
  size_t done = 0;
  while (done < size) {
    OVERLAPPED at{};
    const uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(handle_, out + done, want, &got, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      throw_last_error(path_);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace quorvane::platform
