// POSIX only: a FileStatus from the system's stat record.

#ifndef QUORVANE_PLATFORM_STAT_STATUS_H_
#define QUORVANE_PLATFORM_STAT_STATUS_H_

#include <sys/stat.h>

#include "quorvane/platform/platform.h"

namespace quorvane::platform {

// The size, modification and change times (rounded towards minus infinity,
// with their nanoseconds), identity and kind of `st`; POSIX systems have no
// attribute bits.
inline FileStatus status_from_stat(const struct stat& st) {
  FileStatus status;
  status.size = static_cast<int64_t>(st.st_size);
#if defined(__APPLE__)
  status.modified_seconds = static_cast<int64_t>(st.st_mtimespec.tv_sec);
  status.modified_nanoseconds = static_cast<int32_t>(st.st_mtimespec.tv_nsec);
  status.changed_seconds = static_cast<int64_t>(st.st_ctimespec.tv_sec);
  status.changed_nanoseconds = static_cast<int32_t>(st.st_ctimespec.tv_nsec);
#else
  status.modified_seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  status.modified_nanoseconds = static_cast<int32_t>(st.st_mtim.tv_nsec);
  status.changed_seconds = static_cast<int64_t>(st.st_ctim.tv_sec);
  status.changed_nanoseconds = static_cast<int32_t>(st.st_ctim.tv_nsec);
#endif
  status.device = static_cast<uint64_t>(st.st_dev);
  status.file_id = static_cast<uint64_t>(st.st_ino);
  status.attributes = 0;
  status.is_directory = S_ISDIR(st.st_mode);
  return status;
}

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_STAT_STATUS_H_
