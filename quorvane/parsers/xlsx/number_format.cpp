/*
 * Decides whether a number format shows a plain number, a date and time or a duration. Built-in
 * ids are looked up in a table of inclusive ranges; custom codes are scanned once from the left,
 * with literal parts skipped. An elapsed-time bracket settles the answer at once, whereas a date
 * letter is only noted, because such a bracket may still follow.
 */
#include "quorvane/parsers/xlsx/number_format.h"

namespace quorvane::parsers::xlsx {

namespace {

struct BuiltinRange {
  int64_t first;
  int64_t last;
  NumberFormatKind kind;
};

// Built-in format ids that are not plain numbers, read in order.
constexpr BuiltinRange kBuiltinFormats[] = {
    {14, 22, NumberFormatKind::kDateTime}, {27, 36, NumberFormatKind::kDateTime},
    {45, 45, NumberFormatKind::kDateTime}, {46, 46, NumberFormatKind::kDuration},
    {47, 47, NumberFormatKind::kDateTime}, {50, 58, NumberFormatKind::kDateTime},
    {71, 81, NumberFormatKind::kDateTime},
};

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True for "h", "hh", "m", "mmm", "s"...: one of h, m, s repeated.
bool is_elapsed_bracket(std::string_view inside) {
  if (inside.empty()) return false;
  const char first = lower_ascii(inside.front());
  if (first != 'h' && first != 'm' && first != 's') return false;
  for (const char c : inside) {
    if (lower_ascii(c) != first) return false;
  }
  return true;
}

}  // namespace

NumberFormatKind builtin_format_kind(int64_t id) {
  for (const BuiltinRange& range : kBuiltinFormats) {
    if (id >= range.first && id <= range.last) return range.kind;
  }
  return NumberFormatKind::kNumber;
}

NumberFormatKind classify_format_code(std::string_view code) {
  bool date = false;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == ';') break;
    if (c == '"') {
      const size_t close = code.find('"', i + 1);
      // An unclosed quote ends the scan, but date letters seen before it still count.
      if (close == std::string_view::npos) break;
      // The loop's increment then steps past the closing quote, so the letters in 0"days" do not
      // make a date.
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is literal
    } else if (c == '[') {
      const size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) break;
      if (is_elapsed_bracket(code.substr(i + 1, close - i - 1))) {
        return NumberFormatKind::kDuration;
      }
      // Skipping the whole bracket keeps the d of [Red]0 from turning a number into a date.
      i = close;
    } else {
      const char l = lower_ascii(c);
      if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') date = true;
    }
  }
  return date ? NumberFormatKind::kDateTime : NumberFormatKind::kNumber;
}

}  // namespace quorvane::parsers::xlsx
