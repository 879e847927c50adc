// ISO-8601 date-times as instants.

#ifndef QUORVANE_CALENDAR_ISO_TIME_H_
#define QUORVANE_CALENDAR_ISO_TIME_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane::calendar {

// A point in time, to the microsecond.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// How a date-time without a UTC offset is read.
enum class NaiveTime { kUtc, kLocal };

// The fields of an ISO-8601 date-time as written, before any time zone is
// applied.
struct IsoFields {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int64_t microsecond = 0;
  std::optional<int64_t> utc_offset_seconds;  // absent when the text has none
};

// Reads the fields of an ISO-8601 date-time in the forms parse_iso_datetime
// accepts. Throws ValueError for any other text or an impossible date or
// time.
IsoFields parse_iso_fields(std::string_view text);

// Reads an ISO-8601 date-time: a date YYYY-MM-DD (or YYYYMMDD), optionally
// "T" or a space and a time HH[:MM[:SS[.fraction]]] (or HHMMSS), optionally
// "Z" or an offset ±HH[:MM[:SS]] (or ±HHMM). A missing time is midnight.
// Fractions beyond microseconds are cut off. Throws ValueError for any other
// text or an impossible date or time.
Instant parse_iso_datetime(std::string_view text, NaiveTime naive = NaiveTime::kUtc);

// The current time.
Instant current_instant();

}  // namespace quorvane::calendar

#endif  // QUORVANE_CALENDAR_ISO_TIME_H_
