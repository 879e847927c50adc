#include "quorvane/report/number_format.h"

#include <charconv>
#include <cmath>

#include "quorvane/text/unicode.h"

namespace quorvane::report {

std::string count_text(int64_t count) { return text::group_thousands(count); }

std::string format_size(int64_t size_bytes) {
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  static constexpr int kLastUnit = 4;
  double value = static_cast<double>(size_bytes);
  int unit = 0;
  while (value >= 1024.0 && unit < kLastUnit) {
    value /= 1024.0;
    ++unit;
  }
  if (unit == 0) return count_text(size_bytes) + " B";
  return fixed_text(value, 1) + " " + kUnits[unit];
}

std::string percent(int64_t count, int64_t total) {
  if (total == 0) return "0%";
  // The product is exact while it fits in a double's 53-bit mantissa, so the
  // quotient is the correctly rounded value of count·100/total.
  static constexpr int64_t kExactLimit = int64_t{1} << 46;
  const double numerator = count > -kExactLimit && count < kExactLimit
                               ? static_cast<double>(count * 100)
                               : static_cast<double>(count) * 100.0;
  // nearbyint rounds halves to even in the default rounding mode; adding 0.0
  // turns a negative zero into "0".
  const double rounded = std::nearbyint(numerator / static_cast<double>(total)) + 0.0;
  return fixed_text(rounded, 0) + "%";
}

std::string fixed_text(double value, int decimals) {
  // Large enough for any double in fixed notation (309 integer digits) with
  // the decimals the report uses.
  char buffer[400];
  const std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (written.ec != std::errc()) return "0";
  return std::string(buffer, written.ptr);
}

}  // namespace quorvane::report
