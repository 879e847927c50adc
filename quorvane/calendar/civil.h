// Dates of the proleptic Gregorian calendar as day counts, and the local
// wall-clock texts the program writes.

#ifndef QUORVANE_CALENDAR_CIVIL_H_
#define QUORVANE_CALENDAR_CIVIL_H_

#include <cstdint>
#include <string>

#include "quorvane/platform/platform.h"

namespace quorvane::calendar {

// Days since 1970-01-01 of the date y-m-d, and back.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d);
void civil_from_days(int64_t days, int64_t& y, int64_t& m, int64_t& d);

// The local wall-clock time of `epoch_seconds`, with the UTC offset in force
// then. Throws ValueError when the system cannot represent it or its year
// lies outside 1 to 9999, on every platform alike.
platform::LocalTime local_time_checked(int64_t epoch_seconds);

// "2024-03-05T14:07:09+08:00": local time to the second with its offset.
std::string iso_local_text(int64_t epoch_seconds);

// "2024年03月05日": the local calendar day.
std::string chinese_date_text(int64_t epoch_seconds);

// "20240305_140709": the local time as a compact stamp.
std::string stamp_text(int64_t epoch_seconds);

}  // namespace quorvane::calendar

#endif  // QUORVANE_CALENDAR_CIVIL_H_
