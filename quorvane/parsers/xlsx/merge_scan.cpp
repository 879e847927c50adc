/*
 * Finds merged-cell ranges in raw worksheet bytes with a state machine that takes one byte at a
 * time. Its progress lives in members, so a match may begin in one piece and end in a later one.
 * While searching, stretches without "<" are skipped in one go; a byte that breaks an attempt is
 * examined again as a possible new start. The callback runs inside feed, once for each complete
 * match.
 */
#include "quorvane/parsers/xlsx/merge_scan.h"

#include <cstring>
#include <limits>

namespace quorvane::parsers::xlsx {

namespace {

constexpr std::string_view kOpen = "<mergeCell";
constexpr std::string_view kRef = "ref=\"";

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Appends a digit to a row number, holding numbers past 64 bits at the
// maximum.
int64_t add_digit(int64_t value, char digit) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const int d = digit - '0';
  // Testing before multiplying keeps the arithmetic from overflowing. A value at the maximum stays
  // there, since each further digit meets the same test.
  if (value > (kMax - d) / 10) return kMax;
  return value * 10 + d;
}

}  // namespace

void MergeCellScanner::feed(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (state_ == State::kSearch) {
      // Skip straight to the next "<".
      const void* open = std::memchr(bytes.data() + i, '<', bytes.size() - i);
      if (open == nullptr) return;
      i = static_cast<size_t>(static_cast<const char*>(open) - bytes.data());
    }
    step(bytes[i++]);
  }
}

// A failed attempt holds no "<" after its first byte, so the next match can
// only start at the byte that ended the attempt.
void MergeCellScanner::restart(char c) {
  // The state must be kSearch before step runs again, so that the call ends there: a "<" opens a
  // new attempt and other bytes are dropped.
  state_ = State::kSearch;
  step(c);
}

void MergeCellScanner::step(char c) {
  switch (state_) {
    case State::kSearch:
      if (c == '<') {
        state_ = State::kLiteral;
        literal_pos_ = 1;
      }
      return;
    case State::kLiteral:
      if (c != kOpen[literal_pos_]) return restart(c);
      if (++literal_pos_ == kOpen.size()) state_ = State::kSpace;
      return;
    case State::kSpace:
      if (!is_space(c)) return restart(c);
      state_ = State::kMoreSpace;
      return;
    case State::kMoreSpace:
      if (is_space(c)) return;
      if (c != kRef[0]) return restart(c);
      state_ = State::kRefLiteral;
      literal_pos_ = 1;
      return;
    case State::kRefLiteral:
      if (c != kRef[literal_pos_]) return restart(c);
      if (++literal_pos_ == kRef.size()) {
        state_ = State::kStartColumn;
        column_letters_ = 0;
      }
      return;
    case State::kStartColumn:
    case State::kEndColumn:
      if (is_upper(c)) {
        ++column_letters_;
        return;
      }
      // At least one letter must come before the first digit, and that digit already belongs to
      // the row number: for "B12" the row starts as 1 here and becomes 12 in the row state.
      if (column_letters_ == 0 || !is_digit(c)) return restart(c);
      if (state_ == State::kStartColumn) {
        state_ = State::kStartRow;
        start_row_ = add_digit(0, c);
      } else {
        state_ = State::kEndRow;
        end_row_ = add_digit(0, c);
      }
      return;
    case State::kStartRow:
      if (is_digit(c)) {
        start_row_ = add_digit(start_row_, c);
        return;
      }
      if (c != ':') return restart(c);
      state_ = State::kEndColumn;
      column_letters_ = 0;
      return;
    case State::kEndRow:
      if (is_digit(c)) {
        end_row_ = add_digit(end_row_, c);
        return;
      }
      if (c != '"') return restart(c);
      // The closing quote is consumed and the search state restored before the callback runs, so
      // the next match starts after this one.
      state_ = State::kSearch;
      on_match_(MergeRows{start_row_, end_row_});
      return;
  }
}

}  // namespace quorvane::parsers::xlsx
