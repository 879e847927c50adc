#include "quorvane/parsers/xlsx/formula_shift.h"

#include <optional>

#include "quorvane/parsers/xlsx/cell_reference.h"

namespace quorvane::parsers::xlsx {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Characters of names, references and numbers. Bytes of non-ASCII
// characters count, so unquoted sheet and defined names in any script stay
// whole.
bool is_word_char(char c) {
  return is_letter(c) || is_digit(c) || c == '_' || c == '.' || c == '$' || c == '\\' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// One coordinate of a reference: "$" or not, and its text.
struct Part {
  bool absolute = false;
  std::string_view text;
};

// Splits `word` into an optional "$" and letters, then an optional "$" and
// digits. Either half may be missing; anything else fails.
bool split_reference(std::string_view word, Part& column, Part& row) {
  size_t i = 0;
  column = {};
  row = {};
  if (i < word.size() && word[i] == '$' && i + 1 < word.size() && is_letter(word[i + 1])) {
    column.absolute = true;
    ++i;
  }
  size_t start = i;
  while (i < word.size() && is_letter(word[i])) ++i;
  column.text = word.substr(start, i - start);
  if (i < word.size() && word[i] == '$') {
    row.absolute = true;
    ++i;
  }
  start = i;
  while (i < word.size() && is_digit(word[i])) ++i;
  row.text = word.substr(start, i - start);
  if (column.text.empty() && column.absolute) return false;
  if (row.text.empty() && row.absolute) return false;
  return i == word.size() && (!column.text.empty() || !row.text.empty());
}

std::optional<int64_t> row_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 7) return std::nullopt;
  int64_t row = 0;
  for (const char c : digits) row = row * 10 + (c - '0');
  if (row < 1 || row > kMaxRow) return std::nullopt;
  return row;
}

// The moved text of a column part, or nothing when it leaves the sheet.
std::optional<std::string> move_column(const Part& part, int64_t columns) {
  const std::optional<int64_t> column = column_number(part.text);
  if (!column) return std::nullopt;
  if (part.absolute) return "$" + std::string(part.text);
  const int64_t moved = *column + columns;
  if (moved < 1 || moved > kMaxColumn) return std::nullopt;
  return column_letters(moved);
}

std::optional<std::string> move_row(const Part& part, int64_t rows) {
  const std::optional<int64_t> row = row_number(part.text);
  if (!row) return std::nullopt;
  if (part.absolute) return "$" + std::string(part.text);
  const int64_t moved = *row + rows;
  if (moved < 1 || moved > kMaxRow) return std::nullopt;
  return std::to_string(moved);
}

// Copies a delimited span starting at `i` (a quote or bracket) to `out` and
// returns the index just past it.
size_t copy_quoted(std::string_view formula, size_t i, char close, std::string& out) {
  const char open = formula[i];
  out.push_back(formula[i++]);
  int depth = 1;
  while (i < formula.size()) {
    const char c = formula[i];
    out.push_back(c);
    ++i;
    if (c == close) {
      // A doubled quote inside a quoted span is an escaped quote.
      if (open == close && i < formula.size() && formula[i] == close) {
        out.push_back(formula[i++]);
        continue;
      }
      if (--depth == 0) break;
    } else if (open != close && c == open) {
      ++depth;
    }
  }
  return i;
}

size_t word_end(std::string_view formula, size_t i) {
  while (i < formula.size() && is_word_char(formula[i])) ++i;
  return i;
}

}  // namespace

std::string shift_formula(std::string_view formula, int64_t rows, int64_t columns) {
  std::string out;
  out.reserve(formula.size() + 8);
  size_t i = 0;
  while (i < formula.size()) {
    const char c = formula[i];
    if (c == '"') {
      i = copy_quoted(formula, i, '"', out);
      continue;
    }
    if (c == '\'') {
      i = copy_quoted(formula, i, '\'', out);
      continue;
    }
    if (c == '[') {
      i = copy_quoted(formula, i, ']', out);
      continue;
    }
    if (c == '#') {
      // Error literals such as #REF! and #DIV/0!.
      size_t end = i + 1;
      while (end < formula.size() &&
             (is_letter(formula[end]) || is_digit(formula[end]) || formula[end] == '/' ||
              formula[end] == '!' || formula[end] == '?' || formula[end] == '_')) {
        ++end;
      }
      out.append(formula.substr(i, end - i));
      i = end;
      continue;
    }
    if (!is_word_char(c)) {
      out.push_back(c);
      ++i;
      continue;
    }
    const size_t end = word_end(formula, i);
    const std::string_view word = formula.substr(i, end - i);
    const char next = end < formula.size() ? formula[end] : '\0';
    i = end;
    Part column;
    Part row;
    if (next == '(' || next == '!' || !split_reference(word, column, row)) {
      out.append(word);  // a function, sheet or defined name, or a number
      continue;
    }
    if (!column.text.empty() && !row.text.empty()) {
      const auto moved_column = move_column(column, columns);
      const auto moved_row = move_row(row, rows);
      if (!column_number(column.text) || !row_number(row.text)) {
        out.append(word);  // not a reference after all, such as a long name
      } else if (moved_column && moved_row) {
        out += *moved_column + *moved_row;
      } else {
        out += "#REF!";
      }
      continue;
    }
    // A whole-column ("A:C") or whole-row ("1:3") range: both ends must be
    // of the same sort.
    Part end_column;
    Part end_row;
    if (next != ':') {
      out.append(word);
      continue;
    }
    const size_t second_start = i + 1;
    const size_t second_end = word_end(formula, second_start);
    const std::string_view second = formula.substr(second_start, second_end - second_start);
    const bool whole_columns =
        row.text.empty() && next == ':' && split_reference(second, end_column, end_row) &&
        end_row.text.empty() && column_number(column.text) && column_number(end_column.text);
    const bool whole_rows =
        column.text.empty() && next == ':' && split_reference(second, end_column, end_row) &&
        end_column.text.empty() && row_number(row.text) && row_number(end_row.text);
    if (!whole_columns && !whole_rows) {
      out.append(word);
      continue;
    }
    const auto first_moved = whole_columns ? move_column(column, columns) : move_row(row, rows);
    const auto second_moved =
        whole_columns ? move_column(end_column, columns) : move_row(end_row, rows);
    if (first_moved && second_moved) {
      out += *first_moved + ":" + *second_moved;
    } else {
      out += "#REF!";
    }
    i = second_end;
  }
  return out;
}

}  // namespace quorvane::parsers::xlsx
