#include "quorvane/platform/tm_conversion.h"

namespace quorvane::platform {

LocalTime local_time_from_tm(const std::tm& local, int utc_offset_seconds) {
  LocalTime out;
  out.year = local.tm_year + 1900;
  out.month = local.tm_mon + 1;
  out.day = local.tm_mday;
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  out.second = local.tm_sec;
  out.utc_offset_seconds = utc_offset_seconds;
  return out;
}

}  // namespace quorvane::platform
