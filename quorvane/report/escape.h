// HTML escaping of outside text for the report page.

#ifndef QUORVANE_REPORT_ESCAPE_H_
#define QUORVANE_REPORT_ESCAPE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::report {

// `text` with "&", "<", ">", the double quote and the apostrophe replaced by
// "&amp;", "&lt;", "&gt;", "&quot;" and "&#x27;"; every other character stays.
// Safe both in element content and in quoted attribute values.
std::string escape(std::string_view text);

// A number as escaped text (its decimal digits).
std::string escape(int64_t number);

}  // namespace quorvane::report

#endif  // QUORVANE_REPORT_ESCAPE_H_
