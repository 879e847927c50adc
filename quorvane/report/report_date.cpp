#include "quorvane/report/report_date.h"

#include <cstdio>

#include "quorvane/platform/platform.h"

namespace quorvane::report {

std::chrono::system_clock::time_point report_time(const ReportClock& clock) {
  return clock ? clock() : std::chrono::system_clock::now();
}

std::string report_date(std::chrono::system_clock::time_point moment) {
  const int64_t seconds =
      std::chrono::floor<std::chrono::seconds>(moment.time_since_epoch()).count();
  const platform::LocalTime local = platform::local_time(seconds);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d年%02d月%02d日", local.year, local.month, local.day);
  return buffer;
}

}  // namespace quorvane::report
