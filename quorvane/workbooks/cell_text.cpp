#include "quorvane/workbooks/cell_text.h"

#include "quorvane/text/unicode.h"

namespace quorvane::workbooks {

namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True when `text` holds "_xHHHH_" at byte `i`.
bool escape_sequence_at(std::string_view text, size_t i) {
  if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') {
    return false;
  }
  for (size_t k = i + 2; k < i + 6; ++k) {
    if (!is_hex_digit(text[k])) return false;
  }
  return true;
}

bool storable(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c != 0xFFFE && c != 0xFFFF;
}

// True when `text` needs no change: short enough counted in bytes, without
// dropped control characters, "_x" or the two non-characters.
bool fits_as_is(std::string_view text, size_t limit) {
  if (text.size() > limit) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return false;
    if (b == '_' && i + 1 < text.size() && text[i + 1] == 'x') return false;
    if (b == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string safe_text(std::string_view value) {
  if (!value.empty() &&
      (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@')) {
    return "'" + std::string(value);
  }
  return std::string(value);
}

std::string fit_cell_text(std::string_view text, size_t limit) {
  if (fits_as_is(text, limit)) return std::string(text);
  static constexpr std::string_view kEllipsis = "…";
  static constexpr std::string_view kEscapedUnderscore = "_x005F";
  // Width in UTF-16 code units of the character at byte `start` as stored:
  // an escaped "_x" counts its escape too, so the stored text also stays
  // within the limit.
  auto width = [&](char32_t c, size_t start) {
    const size_t w = c > 0xFFFF ? 2 : 1;
    return escape_sequence_at(text, start) ? w + kEscapedUnderscore.size() : w;
  };
  size_t total = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const char32_t c = text::next_code_point(text, i);
    if (storable(c)) total += width(c, start);
  }
  // A text that does not fit keeps room for the ellipsis.
  const bool cut = total > limit;
  const size_t budget = cut ? limit - 1 : limit;

  std::string out;
  out.reserve(text.size());
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const char32_t c = text::next_code_point(text, i);
    if (!storable(c)) continue;
    const size_t w = width(c, start);
    if (units + w > budget) break;
    if (escape_sequence_at(text, start)) out += kEscapedUnderscore;
    out.append(text.substr(start, i - start));
    units += w;
  }
  if (cut) out += kEllipsis;
  return out;
}

}  // namespace quorvane::workbooks
