/*
 * Turns the raw text and serial numbers of spreadsheet cells into fixed text forms, and decodes
 * character escapes. A number passes through parse_stored_number, which keeps whole numbers as
 * digits, and number_text then takes those digits or the shortest text of the double. Date serials
 * and durations are rounded to milliseconds before they are split into hours and minutes, while
 * ISO texts are read to the microsecond, so each path has its own clock formatter. Input that does
 * not fit gives nothing or a plain fallback text. The functions share no state.
 */
#include "quorvane/parsers/xlsx/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "quorvane/calendar/civil.h"
#include "quorvane/text/unicode.h"

namespace quorvane::parsers::xlsx {

namespace {

constexpr int64_t kMillisecondsPerDay = 86'400'000;

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The result is a view into the caller's buffer and is valid only as long as that is; text of
// spaces alone gives an empty view.
std::string_view trim_xml_space(std::string_view text) {
  while (!text.empty() && is_xml_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_xml_space(text.back())) text.remove_suffix(1);
  return text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "hh:mm:ss" of a time of day in milliseconds, with ".ffffff" when the
// milliseconds are not zero.
std::string clock_text(int64_t hours, int64_t milliseconds_in_hour) {
  // `milliseconds_in_hour` must be below 3,600,000 for the minutes to stay under 60. The hours are
  // printed as given and may pass two digits, as in "100:00:00" for a duration.
  const int64_t minutes = milliseconds_in_hour / 60'000;
  const int64_t seconds = milliseconds_in_hour / 1000 % 60;
  // Scaled up so that the fraction has six digits, like that of ISO times: 250 ms gives ".250000".
  const int64_t microseconds = milliseconds_in_hour % 1000 * 1000;
  char buffer[64];
  int n =
      std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                    static_cast<long long>(minutes), static_cast<long long>(seconds));
  std::string text(buffer, static_cast<size_t>(n));
  if (microseconds != 0) {
    n = std::snprintf(buffer, sizeof buffer, ".%06lld", static_cast<long long>(microseconds));
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

std::string time_of_day_text(int64_t milliseconds) {
  return clock_text(milliseconds / 3'600'000, milliseconds % 3'600'000);
}

std::string date_text(int64_t y, int64_t m, int64_t d) {
  char buffer[32];
  const int n =
      std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                    static_cast<long long>(m), static_cast<long long>(d));
  return std::string(buffer, static_cast<size_t>(n));
}

// Reads exactly `count` digits at `text[pos]` into `value`.
bool read_digits(std::string_view text, size_t pos, size_t count, int64_t& value) {
  // The bounds are checked here, so callers may ask for digits past the end and get false. After a
  // failure `value` may hold part of a number.
  if (pos + count > text.size()) return false;
  value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (!is_digit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Parses "hh:mm:ss[.fraction]" at the start of `text` into milliseconds
// (microseconds are rounded away only past the sixth digit) and returns the
// number of characters read, or 0.
size_t parse_clock(std::string_view text, int64_t& microseconds) {
  int64_t h = 0, m = 0, s = 0;
  if (!read_digits(text, 0, 2, h) || text.size() < 8 || text[2] != ':' ||
      !read_digits(text, 3, 2, m) || text[5] != ':' || !read_digits(text, 6, 2, s) || h > 23 ||
      m > 59 || s > 59) {
    return 0;
  }
  size_t pos = 8;
  int64_t fraction = 0;
  if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
    ++pos;
    size_t digits = 0;
    while (pos < text.size() && is_digit(text[pos])) {
      // Digits after the sixth are passed over, so they are cut off and not rounded: ".1234567"
      // gives 123456.
      if (digits < 6) fraction = fraction * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0) return 0;
    // Pads to microseconds: ".5" is read as 5 with one digit and becomes 500000.
    for (size_t i = digits; i < 6; ++i) fraction *= 10;
  }
  // Written only on success; callers tell failure by the returned length, which is at least 8
  // here.
  microseconds = ((h * 60 + m) * 60 + s) * 1'000'000 + fraction;
  return pos;
}

std::string microsecond_clock_text(int64_t microseconds) {
  const int64_t fraction = microseconds % 1'000'000;
  const int64_t seconds = microseconds / 1'000'000;
  char buffer[64];
  int n = std::snprintf(
      buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  std::string text(buffer, static_cast<size_t>(n));
  if (fraction != 0) {
    n = std::snprintf(buffer, sizeof buffer, ".%06lld", static_cast<long long>(fraction));
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads "_xHHHH_" at `text[pos]` into `unit`.
bool read_escape(std::string_view text, size_t pos, char32_t& unit) {
  if (pos + 7 > text.size() || text[pos] != '_' || text[pos + 1] != 'x' || text[pos + 6] != '_') {
    return false;
  }
  unit = 0;
  for (size_t i = pos + 2; i < pos + 6; ++i) {
    const int digit = hex_digit(text[i]);
    if (digit < 0) return false;
    unit = unit * 16 + static_cast<char32_t>(digit);
  }
  return true;
}

}  // namespace

std::string decode_escaped_text(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t unit = 0;
    if (!read_escape(text, i, unit)) {
      // Moves on by one byte only, so an escape that begins inside a failed match is still found:
      // "_x_x0041_" gives "_xA".
      out.push_back(text[i++]);
      continue;
    }
    // The whole escape is consumed and its result is not scanned again, so "_x005F_x000D_" gives
    // the literal text "_x000D_".
    i += 7;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      char32_t low = 0;
      // "_xD83D__xDE00_" joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. When no low half
      // follows, `i` stays on the next escape, which is then decoded by itself.
      if (read_escape(text, i, low) && low >= 0xDC00 && low <= 0xDFFF) {
        i += 7;
        text::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        continue;
      }
    }
    text::append_utf8(out, unit);  // lone surrogates come out as U+FFFD
  }
  return out;
}

std::optional<StoredNumber> parse_stored_number(std::string_view raw) {
  std::string_view text = trim_xml_space(raw);
  if (text.empty()) return std::nullopt;

  std::string_view unsigned_part = text;
  bool negative = false;
  if (unsigned_part.front() == '+' || unsigned_part.front() == '-') {
    negative = unsigned_part.front() == '-';
    unsigned_part.remove_prefix(1);
  }
  if (unsigned_part.empty()) return std::nullopt;

  StoredNumber number;
  bool all_digits = true;
  for (const char c : unsigned_part) {
    if (!is_digit(c)) {
      all_digits = false;
      break;
    }
  }
  // from_chars reads neither a leading '+' nor a sign before "inf"/"nan";
  // the sign is applied afterwards.
  double magnitude = 0;
  const auto [end, error] =
      std::from_chars(unsigned_part.data(), unsigned_part.data() + unsigned_part.size(), magnitude);
  // from_chars takes a minus of its own, so the second sign of "+-5" is refused here; the whole
  // text must also be used up, which refuses "12a".
  if (end != unsigned_part.data() + unsigned_part.size() ||
      (unsigned_part.front() == '-' || unsigned_part.front() == '+')) {
    return std::nullopt;
  }
  if (error == std::errc::result_out_of_range) {
    // Too large or too small for a double: infinity or zero, as the text
    // says by its exponent.
    const size_t e = unsigned_part.find_first_of("eE");
    const bool tiny =
        e != std::string_view::npos && e + 1 < unsigned_part.size() && unsigned_part[e + 1] == '-';
    magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (error != std::errc()) {
    return std::nullopt;
  }
  number.value = negative ? -magnitude : magnitude;

  if (all_digits) {
    number.whole = true;
    const size_t first = unsigned_part.find_first_not_of('0');
    // Kept as text, so a whole number too long for a double or an int64_t loses no digit, even
    // where `value` is infinite. "007" gives "7" and "000" gives "0".
    number.digits = first == std::string_view::npos ? std::string("0")
                                                    : std::string(unsigned_part.substr(first));
    // "-0" becomes plain "0", although `value` is then negative zero.
    if (negative && number.digits != "0") number.digits.insert(0, "-");
  }
  return number;
}

std::string number_text(const StoredNumber& number) {
  return number.whole ? number.digits : real_text(number.value);
}

std::string real_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Negative zero compares equal to zero, so its sign has to be read from the sign bit.
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

  // Shortest round-trip digits and decimal exponent: d.ddd e±x.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<size_t>(result.ptr - buffer));
  const size_t e = scientific.find('e');
  std::string_view mantissa = scientific.substr(0, e);
  int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());

  std::string sign;
  if (mantissa.front() == '-') {
    sign = "-";
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }

  std::string text = sign;
  if (exponent >= -4 && exponent < 16) {
    if (exponent >= 0) {
      // 1500 is "1.5e+03": the digits "15" are filled up to four places, giving "1500.0". 1234.5
      // has the same exponent and is split after four digits.
      const size_t integer_digits = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= integer_digits) {
        text += digits + std::string(integer_digits - digits.size(), '0') + ".0";
      } else {
        text += digits.substr(0, integer_digits) + "." + digits.substr(integer_digits);
      }
    } else {
      // 0.00025 is "2.5e-04": three zeros follow the point, then the digits "25".
      text += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    return text;
  }
  text += digits.substr(0, 1);
  if (digits.size() > 1) text += "." + digits.substr(1);
  char exponent_text[16];
  std::snprintf(exponent_text, sizeof exponent_text, "e%c%02d", exponent < 0 ? '-' : '+',
                std::abs(exponent));
  text += exponent_text;
  return text;
}

std::optional<std::string> serial_datetime_text(double serial, bool date1904) {
  // 2958465 is 9999-12-31 in the 1900 system; the check below is exact.
  if (!(serial >= 0) || serial >= 3'000'000) return std::nullopt;
  double whole_days = std::floor(serial);
  // Rounding can reach the full 86,400,000 when the serial lies just below a whole day. The two
  // tests below then make it midnight of the next day instead of "24:00:00".
  int64_t milliseconds =
      static_cast<int64_t>(std::nearbyint((serial - whole_days) * kMillisecondsPerDay));
  if (serial < 1 && milliseconds < kMillisecondsPerDay) {
    return time_of_day_text(milliseconds);
  }
  int64_t days = static_cast<int64_t>(whole_days);
  if (milliseconds >= kMillisecondsPerDay) {
    ++days;
    milliseconds -= kMillisecondsPerDay;
  }
  std::string date;
  // Serial 60 matches no civil date, so its text is written out and not computed.
  if (!date1904 && days == 60) {
    date = "1900-02-29";
  } else {
    // Serial 1 is 1900-01-01 (1904-01-02 in the 1904 system); past the
    // phantom 1900-02-29 the 1900 count is one day ahead.
    int64_t epoch =
        date1904 ? calendar::days_from_civil(1904, 1, 1) : calendar::days_from_civil(1899, 12, 31);
    // Serial 61 thus counts from 1899-12-30 and gives 1900-03-01.
    if (!date1904 && days > 60) --epoch;
    int64_t y = 0, m = 0, d = 0;
    calendar::civil_from_days(epoch + days, y, m, d);
    // The last serial of the year 9999 differs between the two date systems, so the limit is
    // tested on the converted year.
    if (y > 9999) return std::nullopt;
    date = date_text(y, m, d);
  }
  return date + " " + time_of_day_text(milliseconds);
}

std::string duration_text(double days) {
  // 1e11 days are 8.64e18 milliseconds, still below the int64_t limit of about 9.22e18. Larger,
  // infinite or NaN input is written as a plain number, which keeps the cast below defined.
  if (!std::isfinite(days) || std::fabs(days) > 1e11) return real_text(days);
  int64_t milliseconds = static_cast<int64_t>(std::nearbyint(days * kMillisecondsPerDay));
  std::string sign;
  // The sign is taken after rounding, so a tiny negative value that rounds to zero gets no minus.
  // -0.0625 days are -5,400,000 ms and give "-01:30:00".
  if (milliseconds < 0) {
    sign = "-";
    milliseconds = -milliseconds;
  }
  return sign + clock_text(milliseconds / 3'600'000, milliseconds % 3'600'000);
}

std::string iso_datetime_text(std::string_view raw) {
  const std::string_view text = trim_xml_space(raw);
  int64_t microseconds = 0;
  // A time alone must fill the whole trimmed text; "13:30:00Z" goes on to the date test, fails
  // there and is returned unchanged.
  const size_t clock_only = parse_clock(text, microseconds);
  if (clock_only != 0 && clock_only == text.size()) {
    return microsecond_clock_text(microseconds);
  }
  int64_t y = 0, m = 0, d = 0;
  if (!read_digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' ||
      !read_digits(text, 5, 2, m) || text[7] != '-' || !read_digits(text, 8, 2, d) || m < 1 ||
      m > 12 || d < 1 || d > 31) {
    // The fallbacks return `raw`, with its outer spaces, and not the trimmed text.
    return std::string(raw);
  }
  if (text.size() == 10) {
    return date_text(y, m, d) + " 00:00:00";
  }
  if (text[10] != 'T' && text[10] != ' ') return std::string(raw);
  const std::string_view rest = text.substr(11);
  const size_t used = parse_clock(rest, microseconds);
  if (used == 0) return std::string(raw);
  // A time-zone designator may follow; the text keeps the wall-clock time.
  const std::string_view zone = rest.substr(used);
  // Six characters are the length of "+08:00"; a longer tail sends the whole text back as it came.
  const bool zone_ok = zone.empty() || zone == "Z" ||
                       ((zone.front() == '+' || zone.front() == '-') && zone.size() <= 6);
  if (!zone_ok) return std::string(raw);
  return date_text(y, m, d) + " " + microsecond_clock_text(microseconds);
}

}  // namespace quorvane::parsers::xlsx
