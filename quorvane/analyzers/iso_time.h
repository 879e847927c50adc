// ISO-8601 date-times as instants.

#ifndef QUORVANE_ANALYZERS_ISO_TIME_H_
#define QUORVANE_ANALYZERS_ISO_TIME_H_

#include <chrono>
#include <string_view>

namespace quorvane {

// A point in time, to the microsecond.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// How a date-time without a UTC offset is read.
enum class NaiveTime { kUtc, kLocal };

// Reads an ISO-8601 date-time: a date YYYY-MM-DD (or YYYYMMDD), optionally
// "T" or a space and a time HH[:MM[:SS[.fraction]]] (or HHMMSS), optionally
// "Z" or an offset ±HH[:MM[:SS]] (or ±HHMM). A missing time is midnight.
// Fractions beyond microseconds are cut off. Throws ValueError for any other
// text or an impossible date or time.
Instant parse_iso_datetime(std::string_view text, NaiveTime naive = NaiveTime::kUtc);

// The current time.
Instant current_instant();

}  // namespace quorvane

#endif  // QUORVANE_ANALYZERS_ISO_TIME_H_
