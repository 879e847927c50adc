// The report's date: the local calendar day of a moment, and the clock that
// gives the moment (replaceable so a report can be dated on purpose).

#ifndef QUORVANE_REPORT_REPORT_DATE_H_
#define QUORVANE_REPORT_REPORT_DATE_H_

#include <chrono>
#include <functional>
#include <string>

namespace quorvane::report {

// Gives the moment a report is rendered. An empty clock means the system
// clock's current time.
using ReportClock = std::function<std::chrono::system_clock::time_point()>;

// The moment of `clock`, or now when it is empty.
std::chrono::system_clock::time_point report_time(const ReportClock& clock);

// The day of `moment` in the local time zone as "%Y年%m月%d日" (four-digit
// year, two-digit month and day), such as "2026年03月07日". Throws ValueError
// for a moment the local calendar cannot represent.
std::string report_date(std::chrono::system_clock::time_point moment);

}  // namespace quorvane::report

#endif  // QUORVANE_REPORT_REPORT_DATE_H_
