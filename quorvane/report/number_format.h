// The number formats of the report: counts, file sizes and percentages.

#ifndef QUORVANE_REPORT_NUMBER_FORMAT_H_
#define QUORVANE_REPORT_NUMBER_FORMAT_H_

#include <cstdint>
#include <string>

namespace quorvane::report {

// A count as shown to the user: digits grouped by three with commas
// ("2,000").
std::string count_text(int64_t count);

// A byte count in the largest of B, KB, MB, GB, TB (steps of 1024) that
// leaves a value below 1024, or in TB however large. Bytes are a grouped whole
// number ("1,000 B"); other units have one decimal ("1.5 KB"). The unit is
// chosen before rounding, so 1048575 bytes give "1024.0 KB".
std::string format_size(int64_t size_bytes);

// count·100/total rounded to the nearest whole number, halves to the even
// neighbour, followed by "%"; "0%" when total is 0.
std::string percent(int64_t count, int64_t total);

// `value` with exactly `decimals` digits after a full stop, rounded as printf
// rounds in the C locale ("12.50" for 12.5 and 2), whatever the process's
// locale: CSS and SVG numbers must never take a decimal comma.
std::string fixed_text(double value, int decimals);

}  // namespace quorvane::report

#endif  // QUORVANE_REPORT_NUMBER_FORMAT_H_
