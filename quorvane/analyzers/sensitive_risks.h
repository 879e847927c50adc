// Sensitive-information detection.
//
// detect_sensitive_risks() looks through the whole text of one document for
// seven kinds of sensitive information and returns how many traces of each
// kind it found. It returns kinds and counts only: no matched text, position
// or excerpt is kept, logged or returned.

#ifndef QUORVANE_ANALYZERS_SENSITIVE_RISKS_H_
#define QUORVANE_ANALYZERS_SENSITIVE_RISKS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/pattern/pattern.h"

namespace quorvane::analyzers {

// The patterns as the matcher receives them, with their options.
inline constexpr pattern::PatternSource PHONE_PATTERN{R"((?<!\d)1[3-9]\d{9}(?!\d))", {}};
inline constexpr pattern::PatternSource ID_PATTERN{R"((?<!\d)(?:\d{17}[0-9Xx]|\d{15})(?!\d))", {}};
inline constexpr pattern::PatternSource BANK_CARD_PATTERN{R"((?<!\d)(?:\d[ -]?){15,19}(?!\d))", {}};
inline constexpr pattern::PatternSource BANK_CARD_CONTEXT_PATTERN{
    R"(银行卡号?|银行账号|银行账户|卡号|账户号码|收款账号)", {}};
inline constexpr pattern::PatternSource EMAIL_PATTERN{
    R"([A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}(?![A-Z0-9_.-]))", {.ignore_case = true}};
inline constexpr pattern::PatternSource CONFIDENTIAL_PATTERN{
    R"((?:(?:文件)?密级|保密级别)\s*[:：]\s*(?:绝密|机密|秘密))"
    R"(|^\s*[【\[]?(?:绝密|机密|秘密)[】\]]?\s*[★☆]\s*(?:\d+年)?\s*$)"
    R"(|^\s*(?:内部机密|仅限内部使用|仅限内部传阅|禁止外传|严禁外传)\s*$)",
    {.ignore_case = true, .multi_line = true}};
inline constexpr pattern::PatternSource SALARY_PATTERN{
    R"((?:基本工资|岗位工资|月工资|月薪|年薪|应发工资|实发工资|税前工资|税后工资|工资标准)"
    R"(|薪资标准|薪酬标准|工资明细|薪资明细|薪酬明细)[^\n。；;]{0,20})"
    R"((?:\d[\d,.]*\s*(?:元|万元|人民币|RMB|￥|¥)))",
    {.ignore_case = true}};
inline constexpr pattern::PatternSource CONTRACT_AMOUNT_PATTERN{
    R"((?:本合同(?:总)?金额|本协议(?:总)?金额|本合同总价|双方约定的合同金额))"
    R"(\s*(?:为|是|[:：=])\s*(?:人民币\s*)?(?:RMB\s*)?[￥¥]?\s*)"
    R"((?:\d[\d,.]*\s*(?:万元|元)|[￥¥]\s*\d[\d,.]*))",
    {.ignore_case = true}};

// Kind labels, in the order of the result.
inline constexpr std::string_view kPhoneLabel = "手机号码";
inline constexpr std::string_view kIdLabel = "身份证号码";
inline constexpr std::string_view kBankCardLabel = "银行卡号码";
inline constexpr std::string_view kEmailLabel = "电子邮箱";
inline constexpr std::string_view kConfidentialLabel = "明确密级标识";
inline constexpr std::string_view kSalaryLabel = "个人薪酬数据";
inline constexpr std::string_view kContractAmountLabel = "合同金额";
inline constexpr std::array<std::string_view, 7> kRiskLabels = {
    kPhoneLabel,        kIdLabel,     kBankCardLabel,      kEmailLabel,
    kConfidentialLabel, kSalaryLabel, kContractAmountLabel};

// The kinds whose presence makes a document sensitive; the other two are
// contact details.
inline constexpr std::array<std::string_view, 5> HIGH_IMPACT_RISK_CATEGORIES = {
    kContractAmountLabel, kIdLabel, kBankCardLabel, kSalaryLabel, kConfidentialLabel};

// How far around a bank-card number, in code points, a context word is looked
// for.
inline constexpr size_t kBankCardContextWindow = 18;

struct RiskCount {
  std::string label;
  int64_t count = 0;

  bool operator==(const RiskCount&) const = default;
};

// Kinds with a count of at least 1, in label order; empty when nothing was
// found.
using SensitiveRisks = std::vector<RiskCount>;

// The count of every kind, zeros included, in the order of kRiskLabels.
using RiskCounts = std::array<int64_t, kRiskLabels.size()>;

// Counts every kind in `text`. Pure; never fails on any text (malformed UTF-8
// is read with U+FFFD in place of each bad byte).
SensitiveRisks detect_sensitive_risks(std::string_view text);

// The same counts for every kind, zeros included.
RiskCounts count_sensitive_risks(std::string_view text);

// count_sensitive_risks() over a text that arrives in pieces, with the same
// counts, holding only what a match still in the making needs: a few hundred
// bytes around the newest piece, or one run of text that could still turn
// out to be one match (a long unbroken line of letters and digits, say).
class SensitiveRiskStream {
 public:
  // The most bytes of text held at once; a run that would need more throws
  // TextLimitError.
  static constexpr size_t kMaxHeldText = size_t{128} << 20;

  SensitiveRiskStream();
  ~SensitiveRiskStream();
  SensitiveRiskStream(const SensitiveRiskStream&) = delete;
  SensitiveRiskStream& operator=(const SensitiveRiskStream&) = delete;

  // Adds the next piece (valid UTF-8, ending between code points).
  void add(std::string_view piece);
  // The counts of the whole text; the text ends here.
  RiskCounts finish();

 private:
  void search(bool at_end);

  std::string window_;
  std::vector<pattern::PieceCursor> cursors_;
  RiskCounts counts_{};
};

// The kinds of `counts` with a count of at least 1, in label order.
SensitiveRisks risks_from_counts(const RiskCounts& counts);

// The resident identity number check: 15 decimal digits, or 17 decimal digits
// and the check character of GB 11643-1999 (upper-cased). Digits of any script
// count with their value.
bool valid_mainland_id(std::string_view value);

// The Luhn check over the decimal digits of `value`: 16 to 19 digits, not all
// the same.
bool valid_luhn(std::string_view value);

// True when `label` is one of HIGH_IMPACT_RISK_CATEGORIES.
bool is_high_impact(std::string_view label);

}  // namespace quorvane::analyzers

#endif  // QUORVANE_ANALYZERS_SENSITIVE_RISKS_H_
