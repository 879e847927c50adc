// The text forms of spreadsheet cell values.
//
//   whole number  "42", "-7" (any number of digits, no leading zeros)
//   real number   shortest text that reads back to the same double; whole
//                 values end in ".0"; exponent form outside
//                 0.0001 <= |x| < 1e16 ("1e-05", "1.5e+16"); "inf", "nan"
//   truth value   "True" / "False"
//   date & time   "2024-01-05 00:00:00", with ".ffffff" only when the
//                 fraction of the second is not zero
//   time alone    "13:30:00" (with ".ffffff" likewise)
//   duration      total hours, minutes and seconds: "36:00:00", "-01:30:00"

#ifndef QUORVANE_PARSERS_XLSX_VALUE_TEXT_H_
#define QUORVANE_PARSERS_XLSX_VALUE_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::parsers::xlsx {

// A number as stored in a cell (XML text). Whole-number text (optional sign
// and digits only) stays whole; anything else is read as a double. Nothing
// when the text is not a number.
struct StoredNumber {
  bool whole = false;
  std::string digits;  // whole numbers: the normalised decimal text
  double value = 0;    // the numeric value (approximate for huge whole ones)
};
std::optional<StoredNumber> parse_stored_number(std::string_view text);

// The text of a stored number as the table above gives it.
std::string number_text(const StoredNumber& number);

// The shortest round-trip text of a double in the form above.
std::string real_text(double value);

// A date serial as a date-and-time or time-alone text. `date1904` picks the
// 1904 date system; otherwise the 1900 system is used, in which serial 60 is
// the day 1900-02-29 that spreadsheet programs keep for compatibility.
// Serials in [0, 1) are times alone. Times are rounded to the millisecond.
// Nothing for negative serials and dates past the year 9999.
std::optional<std::string> serial_datetime_text(double serial, bool date1904);

// A serial number of days as an elapsed duration.
std::string duration_text(double days);

// An ISO 8601 date, date-time or time (a cell of type "d") in the form
// above; the text itself when it is not in one of those forms.
std::string iso_datetime_text(std::string_view iso);

// Decodes the escapes "_xHHHH_" (a UTF-16 code unit in hexadecimal) that
// spreadsheet files use for characters XML cannot hold, such as "_x000D_"
// for a carriage return; "_x005F_" is the escaped underscore. Unpaired
// surrogates become U+FFFD.
std::string decode_escaped_text(std::string_view text);

}  // namespace quorvane::parsers::xlsx

#endif  // QUORVANE_PARSERS_XLSX_VALUE_TEXT_H_
