#include "quorvane/calendar/civil.h"

#include <cstdio>

#include "quorvane/errors.h"

namespace quorvane::calendar {

int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t days, int64_t& y, int64_t& m, int64_t& d) {
  int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

platform::LocalTime local_time_checked(int64_t epoch_seconds) {
  const platform::LocalTime t = platform::local_time(epoch_seconds);
  if (t.year < 1 || t.year > 9999) throw ValueError("year is out of range");
  return t;
}

std::string iso_local_text(int64_t epoch_seconds) {
  const platform::LocalTime t = local_time_checked(epoch_seconds);
  int offset = t.utc_offset_seconds;
  const char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year, t.month,
                t.day, t.hour, t.minute, t.second, sign, offset / 3600, (offset % 3600) / 60);
  return buffer;
}

std::string chinese_date_text(int64_t epoch_seconds) {
  const platform::LocalTime t = local_time_checked(epoch_seconds);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d年%02d月%02d日", t.year, t.month, t.day);
  return buffer;
}

std::string stamp_text(int64_t epoch_seconds) {
  const platform::LocalTime t = local_time_checked(epoch_seconds);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buffer;
}

}  // namespace quorvane::calendar
