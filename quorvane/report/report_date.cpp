#include "quorvane/report/report_date.h"

#include "quorvane/calendar/civil.h"

namespace quorvane::report {

std::chrono::system_clock::time_point report_time(const ReportClock& clock) {
  return clock ? clock() : std::chrono::system_clock::now();
}

std::string report_date(std::chrono::system_clock::time_point moment) {
  return calendar::chinese_date_text(
      std::chrono::floor<std::chrono::seconds>(moment.time_since_epoch()).count());
}

}  // namespace quorvane::report
