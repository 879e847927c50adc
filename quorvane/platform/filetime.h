// Windows only: file times and status records of the Windows API as the
// platform layer's FileStatus.

#ifndef QUORVANE_PLATFORM_FILETIME_H_
#define QUORVANE_PLATFORM_FILETIME_H_

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>

#include "quorvane/platform/platform.h"

namespace quorvane::platform {

// `ft` as seconds since 1970-01-01 (rounded towards minus infinity) and the
// nanoseconds past them.
inline void split_filetime(const FILETIME& ft, int64_t& seconds, int32_t& nanoseconds) {
  // 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
  constexpr int64_t kEpochDifference = 116444736000000000LL;
  const int64_t ticks =
      (static_cast<int64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime) - kEpochDifference;
  seconds = ticks / 10000000;
  int64_t rest = ticks % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  nanoseconds = static_cast<int32_t>(rest * 100);
}

// The status an open handle's information gives.
inline FileStatus status_from_information(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStatus status;
  status.size = static_cast<int64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  split_filetime(info.ftLastWriteTime, status.modified_seconds, status.modified_nanoseconds);
  status.device = info.dwVolumeSerialNumber;
  status.file_id = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  status.attributes = info.dwFileAttributes;
  status.is_directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return status;
}

// The status of open `handle` whose information is `info`, with the change
// time the file system keeps (NTFS moves it on every write, also one that
// restores the last-write time); it stays zero where the file system keeps
// none.
inline FileStatus status_from_handle(HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info) {
  FileStatus status = status_from_information(info);
  FILE_BASIC_INFO basic;
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    FILETIME changed;
    changed.dwLowDateTime = basic.ChangeTime.LowPart;
    changed.dwHighDateTime = static_cast<DWORD>(basic.ChangeTime.HighPart);
    if (basic.ChangeTime.QuadPart != 0) {
      split_filetime(changed, status.changed_seconds, status.changed_nanoseconds);
    }
  }
  return status;
}

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_FILETIME_H_
