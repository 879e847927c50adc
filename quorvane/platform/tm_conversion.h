// Shared by the POSIX and Windows local_time(): the one conversion from the
// C library's broken-down time into LocalTime.

#ifndef QUORVANE_PLATFORM_TM_CONVERSION_H_
#define QUORVANE_PLATFORM_TM_CONVERSION_H_

#include <ctime>

#include "quorvane/platform/platform.h"

namespace quorvane::platform {

// The fields of `local` (as localtime gives them) with the UTC offset in
// force at that instant.
LocalTime local_time_from_tm(const std::tm& local, int utc_offset_seconds);

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_TM_CONVERSION_H_
