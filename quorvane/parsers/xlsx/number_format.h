// What a cell's number format makes of a stored number: a plain number, a
// date and time, or an elapsed duration.

#ifndef QUORVANE_PARSERS_XLSX_NUMBER_FORMAT_H_
#define QUORVANE_PARSERS_XLSX_NUMBER_FORMAT_H_

#include <cstdint>
#include <string_view>

namespace quorvane::parsers::xlsx {

enum class NumberFormatKind : uint8_t { kNumber, kDateTime, kDuration };

// The kind of built-in format `id`: the date and time formats 14-22, 45, 47,
// the East Asian date and time formats 27-36, 50-58 and 71-81, and the
// elapsed-time format 46 ([h]:mm:ss). Every other id is a number.
NumberFormatKind builtin_format_kind(int64_t id);

// The kind of a custom format code. Only its first section counts. Quoted
// text, backslash escapes, the padding and fill characters after "_" and
// "*", and bracketed parts (colours, conditions, locales) are ignored,
// except the elapsed-time brackets [h], [m], [s] (letters repeated or not),
// which make a duration. Otherwise any of the letters d, m, y, h, s (either
// case) makes a date and time.
NumberFormatKind classify_format_code(std::string_view code);

}  // namespace quorvane::parsers::xlsx

#endif  // QUORVANE_PARSERS_XLSX_NUMBER_FORMAT_H_
