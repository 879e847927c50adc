#include "quorvane/calendar/iso_time.h"

#include <cstdint>
#include <ctime>
#include <string>

#include "quorvane/errors.h"

namespace quorvane::calendar {
namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  bool take_if(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  char take() {
    if (at_end()) fail();
    return text_[pos_++];
  }
  bool digit_next() const { return peek() >= '0' && peek() <= '9'; }

  // Exactly `n` digits.
  int number(int n) {
    int value = 0;
    for (int k = 0; k < n; ++k) {
      if (!digit_next()) fail();
      value = value * 10 + (text_[pos_++] - '0');
    }
    return value;
  }

  // A fraction of a second: one or more digits, kept to microseconds.
  int64_t fraction_micros() {
    if (!digit_next()) fail();
    int64_t micros = 0;
    int places = 0;
    while (digit_next()) {
      if (places < 6) {
        micros = micros * 10 + (text_[pos_] - '0');
        ++places;
      }
      ++pos_;
    }
    for (; places < 6; ++places) micros *= 10;
    return micros;
  }

  [[noreturn]] void fail() const {
    throw ValueError("Invalid isoformat string: '" + std::string(text_) + "'");
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

}  // namespace

IsoFields parse_iso_fields(std::string_view text) {
  Reader r(text);
  IsoFields f;
  f.year = r.number(4);
  const bool extended = r.take_if('-');
  f.month = r.number(2);
  if (extended && !r.take_if('-')) r.fail();
  f.day = r.number(2);
  if (f.year < 1 || f.month < 1 || f.month > 12 || f.day < 1 ||
      f.day > days_in_month(f.year, f.month)) {
    r.fail();
  }

  if (r.take_if('T') || r.take_if(' ')) {
    f.hour = r.number(2);
    const bool colons = r.take_if(':');
    if (colons || r.digit_next()) {
      f.minute = r.number(2);
      if ((colons && r.take_if(':')) || (!colons && r.digit_next())) {
        f.second = r.number(2);
        if (r.take_if('.') || r.take_if(',')) f.microsecond = r.fraction_micros();
      }
    }
    if (f.hour > 23 || f.minute > 59 || f.second > 59) r.fail();
  }

  if (r.take_if('Z')) {
    f.utc_offset_seconds = 0;
  } else if (r.peek() == '+' || r.peek() == '-') {
    const int sign = r.take() == '-' ? -1 : 1;
    const int oh = r.number(2);
    int om = 0, os = 0;
    const bool colons = r.take_if(':');
    if (colons || r.digit_next()) {
      om = r.number(2);
      if (colons && r.take_if(':')) os = r.number(2);
    }
    if (oh > 23 || om > 59 || os > 59) r.fail();
    f.utc_offset_seconds = sign * (oh * 3600 + om * 60 + os);
  }
  if (!r.at_end()) r.fail();
  return f;
}

Instant parse_iso_datetime(std::string_view text, NaiveTime naive) {
  const IsoFields f = parse_iso_fields(text);
  const std::chrono::year_month_day date{std::chrono::year{f.year},
                                         std::chrono::month{static_cast<unsigned>(f.month)},
                                         std::chrono::day{static_cast<unsigned>(f.day)}};
  const seconds wall = std::chrono::sys_days{date}.time_since_epoch() +
                       seconds{f.hour * 3600 + f.minute * 60 + f.second};
  if (f.utc_offset_seconds || naive == NaiveTime::kUtc) {
    return Instant{wall - seconds{f.utc_offset_seconds.value_or(0)}} + microseconds{f.microsecond};
  }
  // A wall-clock time in the local time zone, summer time decided by the
  // system.
  std::tm tm{};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  tm.tm_isdst = -1;
  const std::time_t local = std::mktime(&tm);
  if (local == static_cast<std::time_t>(-1)) Reader(text).fail();
  return Instant{seconds{local}} + microseconds{f.microsecond};
}

Instant current_instant() {
  return std::chrono::time_point_cast<microseconds>(std::chrono::system_clock::now());
}

}  // namespace quorvane::calendar
