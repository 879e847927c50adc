/*
 * Converts between A1-style references and 1-based numbers, treating column letters as a base-26
 * number whose digits run from 1 to 26, with no zero. The parser cuts a reference where its
 * letters end, hands the letters to the column conversion and reads the digits itself. Malformed
 * or out-of-bounds references come back as nullopt, not as an exception.
 */
#include "quorvane/parsers/xlsx/cell_reference.h"

#include <algorithm>

namespace quorvane::parsers::xlsx {

std::optional<int64_t> column_number(std::string_view letters) {
  if (letters.empty() || letters.size() > 3) return std::nullopt;
  int64_t column = 0;
  for (const char c : letters) {
    int digit = 0;
    if (c >= 'A' && c <= 'Z') {
      digit = c - 'A' + 1;
    } else if (c >= 'a' && c <= 'z') {
      digit = c - 'a' + 1;
    } else {
      return std::nullopt;
    }
    column = column * 26 + digit;
  }
  if (column > kMaxColumn) return std::nullopt;
  return column;
}

std::string column_letters(int64_t column) {
  std::string letters;
  while (column > 0) {
    // With no zero digit, one is subtracted before both the remainder and the division: 28 gives
    // 'B' and leaves 1, which gives 'A', reversed to "AB".
    const int64_t rest = (column - 1) % 26;
    letters.push_back(static_cast<char>('A' + rest));
    column = (column - 1) / 26;
  }
  std::reverse(letters.begin(), letters.end());
  return letters;
}

std::optional<CellPosition> parse_cell_reference(std::string_view reference) {
  size_t split = 0;
  while (split < reference.size() && ((reference[split] >= 'A' && reference[split] <= 'Z') ||
                                      (reference[split] >= 'a' && reference[split] <= 'z'))) {
    ++split;
  }
  const std::optional<int64_t> column = column_number(reference.substr(0, split));
  const std::string_view digits = reference.substr(split);
  // Seven digits are enough for kMaxRow and keep the sum far from overflow; refusing a leading
  // zero also rules out row 0.
  if (!column || digits.empty() || digits.size() > 7 || digits.front() == '0') {
    return std::nullopt;
  }
  int64_t row = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    row = row * 10 + (c - '0');
  }
  if (row > kMaxRow) return std::nullopt;
  return CellPosition{row, *column};
}

}  // namespace quorvane::parsers::xlsx
