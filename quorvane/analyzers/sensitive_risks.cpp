#include "quorvane/analyzers/sensitive_risks.h"

#include <algorithm>
#include <optional>
#include <string>

#include "quorvane/errors.h"

#include "quorvane/text/unicode.h"

namespace quorvane::analyzers {
namespace {

using pattern::MatchCursor;
using pattern::Pattern;
using pattern::PatternSource;
using pattern::Span;
using pattern::Utf8;

// The work of one search grows with the text only linearly for every form
// below, but the engine counts each step back over a run of characters
// against its match limit, so a run of tens of millions of characters needs
// more than the default allowance. The limit stays as a guard against any
// pattern that would backtrack without end.
constexpr uint32_t kDetectorMatchLimit = 2'000'000'000;

// Engine forms of the patterns whose plain form makes a backtracking engine
// re-scan long runs of text (quadratic time, or a resource-limit failure, on
// long lines). Each finds exactly the matches of its pattern in the header:
// the same start, the same end, the same count.

// A match attempt that fails after taking a run of local-part characters
// fails the same way from every later start inside that run (the local part
// takes the rest of the run, and no local-part character is "@"), so the
// search skips the run. The domain can only end where the run of domain
// characters after "@" ends (every domain character is one the look-ahead
// refuses), so its last label is the text after the run's last dot: the
// domain takes segments and every dot but one followed by the final label,
// instead of taking the whole run and stepping back through it.
constexpr PatternSource kEmailEngine{
    R"([A-Z0-9._%+-]++(*SKIP)@)"
    R"((?:[A-Z0-9-]++|\.(?![A-Z]{2,}+(?![A-Z0-9_.-])))++\.[A-Z]{2,}+(?![A-Z0-9_.-]))",
    {.ignore_case = true, .match_limit = kDetectorMatchLimit}};

// The two line-shaped alternatives share their leading `^\s*`, which must
// take all the white space before the (non-space) words that follow; from
// every later line start in the same white-space run they would fail the same
// way, so a failure skips the run. `\s*(?:\d+年)?\s*` before the end of line
// becomes `(?>\s*+\d+年)?\s*`, which reaches the same end without trying every
// split of a white-space run between the two `\s*`. A final `\s*$` ends at the
// end of the text when the white space runs up to it, else right before the
// last line feed of the run; the line-end groups below get there without
// stepping back over the run one character at a time. No letter occurs in
// the pattern, so it is matched without ignore_case, which finds the same
// matches: with it, compiling the negated white-space classes takes some
// 40 ms, paid again by every reader process as it starts.
constexpr PatternSource kConfidentialEngine{
    R"((?:(?:文件)?密级|保密级别)\s*+[:：]\s*+(?:绝密|机密|秘密))"
    R"(|^\s*+(*SKIP)(?:[【\[]?(?:绝密|机密|秘密)[】\]]?\s*+[★☆](?>\s*+\d+年)?)"
    R"((?:\s*+\z|(?:[^\S\n]*+\n(?=[^\S\n]*+\n))*+[^\S\n]*+(?=\n)))"
    R"(|(?:内部机密|仅限内部使用|仅限内部传阅|禁止外传|严禁外传))"
    R"((?:\s*+\z|(?:[^\S\n]*+\n(?=[^\S\n]*+\n))*+[^\S\n]*+(?=\n))))",
    {.multi_line = true, .match_limit = kDetectorMatchLimit}};

// An amount that starts at a digit preceded by a digit ends exactly where one
// starting at that preceding digit ends, so only the first digit of a run is
// tried as its start; the greedy filler still picks the last such run within
// reach. Digits, commas, full stops and white space before the currency word
// are taken possessively: none of them can begin a currency word.
constexpr PatternSource kSalaryEngine{
    R"((?:基本工资|岗位工资|月工资|月薪|年薪|应发工资|实发工资|税前工资|税后工资|工资标准)"
    R"(|薪资标准|薪酬标准|工资明细|薪资明细|薪酬明细)[^\n。；;]{0,20})"
    R"((?<!\d)\d[\d,.]*+\s*+(?:元|万元|人民币|RMB|￥|¥))",
    {.ignore_case = true, .match_limit = kDetectorMatchLimit}};

// Every run of white space lies before a token that is not white space, so
// each `\s*` can take the whole run without changing which strings match.
constexpr PatternSource kContractAmountEngine{
    R"((?:本合同(?:总)?金额|本协议(?:总)?金额|本合同总价|双方约定的合同金额))"
    R"(\s*+(?:为|是|[:：=])\s*+(?:人民币\s*+)?(?:RMB\s*+)?[￥¥]?\s*+)"
    R"((?:\d[\d,.]*+\s*+(?:万元|元)|[￥¥]\s*+\d[\d,.]*+))",
    {.ignore_case = true, .match_limit = kDetectorMatchLimit}};

// `source` with the detector's match limit, prepared for matching in pieces
// when `in_pieces`.
constexpr PatternSource limited(PatternSource source, bool in_pieces) {
  source.options.match_limit = kDetectorMatchLimit;
  source.options.in_pieces = in_pieces;
  return source;
}

struct Detectors {
  explicit Detectors(bool in_pieces)
      : phone{limited(PHONE_PATTERN, in_pieces)},
        id{limited(ID_PATTERN, in_pieces)},
        bank_card{limited(BANK_CARD_PATTERN, in_pieces)},
        bank_card_context{limited(BANK_CARD_CONTEXT_PATTERN, false)},
        email{limited(kEmailEngine, in_pieces)},
        confidential{limited(kConfidentialEngine, in_pieces)},
        salary{limited(kSalaryEngine, in_pieces)},
        contract_amount{limited(kContractAmountEngine, in_pieces)} {}

  Pattern phone;
  Pattern id;
  Pattern bank_card;
  Pattern bank_card_context;
  Pattern email;
  Pattern confidential;
  Pattern salary;
  Pattern contract_amount;
};

const Detectors& detectors() {
  static const Detectors kDetectors(false);
  return kDetectors;
}

// The same detectors, prepared for text read in pieces; made only when such
// text comes.
const Detectors& piece_detectors() {
  static const Detectors kDetectors(true);
  return kDetectors;
}

std::string_view cut(std::string_view text, Span span) {
  return text.substr(span.begin, span.end - span.begin);
}

int64_t count_valid(const Pattern& p, std::string_view text, bool (*valid)(std::string_view)) {
  int64_t n = 0;
  MatchCursor cursor(p, text, Utf8::kTrusted);
  while (cursor.next()) n += valid(cut(text, cursor.span()));
  return n;
}

bool is_id(const Detectors&, std::string_view text, Span span) {
  return valid_mainland_id(cut(text, span));
}

bool any_match(const Detectors&, std::string_view, Span) { return true; }

size_t count(const Pattern& p, std::string_view text) { return p.count(text, Utf8::kTrusted); }

// Card numbers that pass the Luhn check and have a context word wholly inside
// the window around them.
bool is_bank_card(const Detectors& d, std::string_view text, Span span) {
  if (!valid_luhn(cut(text, span))) return false;
  const size_t from = text::back_code_points(text, span.begin, kBankCardContextWindow);
  const size_t to = text::forward_code_points(text, span.end, kBankCardContextWindow);
  return d.bank_card_context.contains(text.substr(from, to - from), Utf8::kTrusted);
}

int64_t count_bank_cards(const Detectors& d, std::string_view text) {
  int64_t n = 0;
  MatchCursor cursor(d.bank_card, text, Utf8::kTrusted);
  while (cursor.next()) n += is_bank_card(d, text, cursor.span());
  return n;
}

// The decimal values of the Nd characters of `value`, in order.
std::vector<int> digit_values(std::string_view value) {
  std::vector<int> digits;
  for (size_t i = 0; i < value.size();) {
    const int d = text::decimal_value(text::next_code_point(value, i));
    if (d >= 0) digits.push_back(d);
  }
  return digits;
}

}  // namespace

SensitiveRisks detect_sensitive_risks(std::string_view text) {
  return risks_from_counts(count_sensitive_risks(text));
}

RiskCounts count_sensitive_risks(std::string_view text) {
  // The text is checked (or repaired) once here; every pattern then trusts it.
  std::string repaired;
  if (!text::is_valid_utf8(text)) {
    repaired = text::sanitize_utf8(text);
    text = repaired;
  }
  const Detectors& d = detectors();
  // In the order of kRiskLabels.
  return RiskCounts{
      static_cast<int64_t>(count(d.phone, text)),
      count_valid(d.id, text, valid_mainland_id),
      count_bank_cards(d, text),
      static_cast<int64_t>(count(d.email, text)),
      static_cast<int64_t>(count(d.confidential, text)),
      static_cast<int64_t>(count(d.salary, text)),
      static_cast<int64_t>(count(d.contract_amount, text)),
  };
}

// How each kind is found in pieces: its pattern, the code points around a
// match its check reads, and the check.
struct PieceDetector {
  const Pattern Detectors::*pattern;
  size_t around;
  bool (*check)(const Detectors&, std::string_view, Span);
};

// In the order of kRiskLabels.
constexpr std::array<PieceDetector, kRiskLabels.size()> kPieceDetectors = {{
    {&Detectors::phone, 0, any_match},
    {&Detectors::id, 0, is_id},
    {&Detectors::bank_card, kBankCardContextWindow, is_bank_card},
    {&Detectors::email, 0, any_match},
    {&Detectors::confidential, 0, any_match},
    {&Detectors::salary, 0, any_match},
    {&Detectors::contract_amount, 0, any_match},
}};

SensitiveRiskStream::SensitiveRiskStream() {
  const Detectors& d = piece_detectors();
  cursors_.reserve(kPieceDetectors.size());
  for (const PieceDetector& k : kPieceDetectors) {
    cursors_.emplace_back(d.*k.pattern, k.around, k.around);
  }
}

SensitiveRiskStream::~SensitiveRiskStream() = default;

void SensitiveRiskStream::add(std::string_view piece) {
  window_.append(piece);
  search(false);
}

RiskCounts SensitiveRiskStream::finish() {
  search(true);
  window_.clear();
  return counts_;
}

void SensitiveRiskStream::search(bool at_end) {
  const Detectors& d = piece_detectors();
  size_t needed = window_.size();
  for (size_t k = 0; k < cursors_.size(); ++k) {
    while (const std::optional<Span> span = cursors_[k].next(window_, at_end)) {
      counts_[k] += kPieceDetectors[k].check(d, window_, *span);
    }
    needed = std::min(needed, cursors_[k].needed_from());
  }
  if (window_.size() - needed > kMaxHeldText) {
    throw TextLimitError("文本中有超过" + std::to_string(kMaxHeldText) +
                         "字节的连续内容需要整体匹配");
  }
  window_.erase(0, needed);
  for (pattern::PieceCursor& cursor : cursors_) cursor.dropped(needed);
}

SensitiveRisks risks_from_counts(const RiskCounts& counts) {
  SensitiveRisks risks;
  for (size_t k = 0; k < kRiskLabels.size(); ++k) {
    if (counts[k] > 0) risks.push_back({std::string(kRiskLabels[k]), counts[k]});
  }
  return risks;
}

bool valid_mainland_id(std::string_view value) {
  const std::u32string chars = text::to_u32(value);
  auto all_digits = [&](size_t n) {
    return std::all_of(chars.begin(), chars.begin() + n,
                       [](char32_t c) { return text::is_decimal_digit(c); });
  };
  if (chars.size() == 15) return all_digits(15);
  if (chars.size() != 18 || !all_digits(17)) return false;
  // Weights 2^(18-i) mod 11 for positions i = 1..17.
  static constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  static constexpr char kCheck[] = "10X98765432";
  int sum = 0;
  for (size_t i = 0; i < 17; ++i) sum += text::decimal_value(chars[i]) * kWeights[i];
  const char32_t last = chars[17] == U'x' ? U'X' : chars[17];
  return last == static_cast<char32_t>(kCheck[sum % 11]);
}

bool valid_luhn(std::string_view value) {
  const std::vector<int> digits = digit_values(value);
  if (digits.size() < 16 || digits.size() > 19) return false;
  if (std::all_of(digits.begin(), digits.end(), [&](int d) { return d == digits[0]; })) {
    return false;
  }
  int sum = 0;
  bool doubled = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int v = *it;
    if (doubled) {
      v *= 2;
      if (v > 9) v -= 9;
    }
    sum += v;
    doubled = !doubled;
  }
  return sum % 10 == 0;
}

bool is_high_impact(std::string_view label) {
  return std::find(HIGH_IMPACT_RISK_CATEGORIES.begin(), HIGH_IMPACT_RISK_CATEGORIES.end(), label) !=
         HIGH_IMPACT_RISK_CATEGORIES.end();
}

}  // namespace quorvane::analyzers
