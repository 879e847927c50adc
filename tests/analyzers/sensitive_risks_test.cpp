/*
 * Runs the sensitive-data detector over short and megabyte-long texts and compares its result, a
 * list of labels and counts, with exact expectations. A table pins down where each kind's match
 * begins and ends, long runs probe texts on which naive matching gets slow, and random texts hold
 * the counts of four kinds against their pattern constants. The identity-number and Luhn
 * validators and the high-impact check are then called directly, without surrounding text.
 */
#include "quorvane/analyzers/sensitive_risks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "quorvane/pattern/pattern.h"

namespace quorvane::analyzers {
namespace {

// A Luhn-valid 16-digit number, and one that is not.
constexpr const char* kCard = "6222021234567894";
// Only the last digit differs from kCard: the Luhn sum of kCard is 60, a multiple of ten, and here
// it is 61.
constexpr const char* kNotACard = "6222021234567895";

// A kind without matches has no entry in the result, so a missing label reads as 0 and can be
// compared with a pattern's count of 0.
int64_t count_of(const SensitiveRisks& risks, std::string_view label) {
  for (const RiskCount& r : risks) {
    if (r.label == label) return r.count;
  }
  return 0;
}

std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

struct DetectCase {
  const char* what;
  std::string text;
  SensitiveRisks expected;
};

// The comparison covers the whole list, so a case also fails when another kind is reported or the
// order changes. An empty expected list means that nothing at all may be found.
TEST(DetectSensitiveRisks, EdgeCases) {
  const std::string c = kCard;
  // With the two characters of 卡号, a filler of 16 makes exactly the 18 code points of the context
  // window, and 17 makes 19, one too many. 啊 takes three bytes in UTF-8, so 16 of them are 48
  // bytes and a window measured in bytes would fail these cases.
  const std::string fill16 = repeat("啊", 16), fill17 = repeat("啊", 17);
  // Results are ordered by kind, not by place in the text: the last case mentions contract amount,
  // mark, identity number and pay, yet expects identity number, mark, pay, contract amount. The
  // filler in a pay match takes as much as it can: in 月薪5元月薪6元 it runs over 5元月薪 to reach 6元,
  // leaving one match instead of two.
  const DetectCase cases[] = {
      {"nothing", "", {}},
      {"plain text", "本周例会纪要，无特别事项。", {}},
      // Mobile numbers.
      {"phone after 电话： before 。", "电话：13812345678。", {{"手机号码", 1}}},
      {"phone right after +86", "+8613812345678", {}},
      {"+86, space, phone", "+86 13812345678", {{"手机号码", 1}}},
      {"full-width phone digits", "１３８１２３４５６７８", {}},
      {"12-digit run", "138123456789", {}},
      {"phone starting 12", "12812345678", {}},
      // Identity numbers.
      {"valid 18-digit id", "身份证11010519491231002X号", {{"身份证号码", 1}}},
      {"wrong check character", "110105194912310021", {}},
      {"lower-case x check", "11010519491231002x", {{"身份证号码", 1}}},
      {"any 15 digits", "编号123456789012345。", {{"身份证号码", 1}}},
      {"16 digits without X", "1234567890123456", {}},
      {"19 digits", "1101051949123100212", {}},
      {"full-width id digits", "１１０１０５１９４９１２３１００２X", {{"身份证号码", 1}}},
      // Bank cards: Luhn and a context word within 18 code points.
      {"card after 卡号", "卡号" + c, {{"银行卡号码", 1}}},
      {"16 between word and card", "卡号" + fill16 + c, {{"银行卡号码", 1}}},
      {"17 between word and card", "卡号" + fill17 + c, {}},
      {"card, 16, word", c + fill16 + "卡号", {{"银行卡号码", 1}}},
      {"card, 17, word", c + fill17 + "卡号", {}},
      {"no context word", "编号" + c, {}},
      {"fails Luhn", "银行卡号：" + std::string(kNotACard), {}},
      {"groups of four with spaces", "收款账号 6222 0212 3456 7894", {{"银行卡号码", 1}}},
      {"groups of four with hyphens", "银行账户6222-0212-3456-7894", {{"银行卡号码", 1}}},
      {"sixteen zeros", "卡号0000000000000000", {}},
      {"20 digits: first 16 pass", "卡号 6222 0212 3456 7894 1234", {{"银行卡号码", 1}}},
      {"20 digits: first 16 fail", "卡号 6222 0212 3456 7895 1234", {}},
      {"15-digit card is an id, not a card", "卡号622202123456789", {{"身份证号码", 1}}},
      // E-mail addresses.
      {"one-letter top-level label", "a@b.c", {}},
      {"before ASCII full stop", "写信到 a@b.com.", {}},
      {"before 。", "写信到a@b.com。", {{"电子邮箱", 1}}},
      {"before digit", "a@b.com1", {}},
      {"before underscore", "a@b.com_", {}},
      {"before hyphen", "a@b.com-", {}},
      {"two with comma", "a@b.com,c@d.org", {{"电子邮箱", 2}}},
      {"upper case", "Zhang.San@Example.COM", {{"电子邮箱", 1}}},
      {"% and + start a new address after one", "a@b.cd%x@y.zz", {{"电子邮箱", 2}}},
      // Classification marks.
      {"label anywhere in a line", "本文件密级：秘密，请妥善保管", {{"明确密级标识", 1}}},
      {"保密级别 with ASCII colon", "保密级别 : 绝密", {{"明确密级标识", 1}}},
      {"line 机密★", "标题\n机密★\n正文", {{"明确密级标识", 1}}},
      {"line 【绝密】★10年", "【绝密】★10年\n", {{"明确密级标识", 1}}},
      {"line [秘密]☆ with spaces", "  [秘密] ☆  \r\n正文", {{"明确密级标识", 1}}},
      {"机密★5年公开", "机密★5年公开", {}},
      {"line 禁止外传", "正文\n 禁止外传 \n", {{"明确密级标识", 1}}},
      {"内部机密 inside a sentence", "这是内部机密文件", {}},
      {"bare word", "绝密", {}},
      {"star line after blank lines", "\n\n \n机密★", {{"明确密级标识", 1}}},
      {"year digits after blank line", "机密★\n\n5年x", {{"明确密级标识", 1}}},
      // Pay figures.
      {"月薪：8000元", "月薪：8000元", {{"个人薪酬数据", 1}}},
      {"基本工资 5,000 RMB", "基本工资 5,000 RMB", {{"个人薪酬数据", 1}}},
      {"rmb in lower case", "年薪30万rmb", {}},
      {"rmb after digits", "年薪300000rmb", {{"个人薪酬数据", 1}}},
      {"no currency", "月薪 8000", {}},
      {"amount after ；", "月薪；8000元", {}},
      {"amount beyond 20 characters", "月薪" + repeat("啊", 21) + "8000元", {}},
      {"amount at 20 characters", "月薪" + repeat("啊", 20) + "8000元", {{"个人薪酬数据", 1}}},
      {"greedy filler swallows a second term", "月薪5元月薪6元", {{"个人薪酬数据", 1}}},
      // Contract amounts.
      {"本合同总金额为人民币100万元", "本合同总金额为人民币100万元", {{"合同金额", 1}}},
      {"本协议金额：￥5,000", "本协议金额：￥5,000", {{"合同金额", 1}}},
      {"no 本合同", "合同金额：100万元", {}},
      {"US dollars", "本合同金额为100美元", {}},
      {"RMB and spaces", "双方约定的合同金额 = rmb ¥ 8,000.00 元", {{"合同金额", 1}}},
      // Result order.
      {"two phones and one e-mail",
       "13812345678、13987654321，a@b.com",
       {{"手机号码", 2}, {"电子邮箱", 1}}},
      {"kinds in table order",
       "本合同金额为5元；密级：机密；11010519491231002X；月薪5元",
       {{"身份证号码", 1}, {"明确密级标识", 1}, {"个人薪酬数据", 1}, {"合同金额", 1}}},
  };
  for (const DetectCase& c : cases) {
    EXPECT_EQ(detect_sensitive_risks(c.text), c.expected) << c.what;
  }
}

TEST(DetectSensitiveRisks, MalformedUtf8IsReadNotRefused) {
  // Bytes FF and FE cannot occur in UTF-8, and E6 opens a three-byte character that is never
  // completed. The phone number ends right before that stray byte, which must not hide the match.
  const std::string text = std::string("\xff\xfe") + "电话13812345678\xe6";
  EXPECT_EQ(detect_sensitive_risks(text), (SensitiveRisks{{"手机号码", 1}}));
}

// Long runs that make a plain backtracking matcher re-scan the run from every
// start: the counts must still be right (and must not hit an engine limit).
TEST(DetectSensitiveRisks, LongRunsAndLines) {
  const size_t mb = 1 << 20;
  const std::string digits(mb, '5');
  EXPECT_EQ(detect_sensitive_risks(digits), SensitiveRisks{});
  // Without a currency the digits are no pay figure, however long the run; the 元 added in the next
  // check turns the same run into one.
  EXPECT_EQ(detect_sensitive_risks("月薪" + digits), SensitiveRisks{});
  EXPECT_EQ(detect_sensitive_risks("月薪" + digits + "元"), (SensitiveRisks{{"个人薪酬数据", 1}}));
  EXPECT_EQ(detect_sensitive_risks("月薪" + repeat("1,", mb / 2) + "元"),
            (SensitiveRisks{{"个人薪酬数据", 1}}));
  EXPECT_EQ(detect_sensitive_risks(repeat("月薪", 20) + digits), SensitiveRisks{});
  EXPECT_EQ(detect_sensitive_risks(repeat("卡号" + std::string(kCard) + "，", 40000)),
            (SensitiveRisks{{"银行卡号码", 40000}}));
  EXPECT_EQ(detect_sensitive_risks(repeat("6222 0212 3456 7894 ", 50000)), SensitiveRisks{});
  EXPECT_EQ(detect_sensitive_risks(std::string(mb, 'a') + " b@c.de"),
            (SensitiveRisks{{"电子邮箱", 1}}));
  EXPECT_EQ(detect_sensitive_risks("x@" + repeat("b.", mb / 2) + "1 c@d.ef"),
            (SensitiveRisks{{"电子邮箱", 1}}));
  EXPECT_EQ(detect_sensitive_risks(std::string(mb, '\n') + "机密★"),
            (SensitiveRisks{{"明确密级标识", 1}}));
  EXPECT_EQ(detect_sensitive_risks(repeat(" \n", mb / 2) + "x"), SensitiveRisks{});
  // A mark has to fill its line, so an x after spaces on the same line voids it. In the next check
  // line breaks separate the two, and the mark counts.
  EXPECT_EQ(detect_sensitive_risks("机密★" + std::string(mb, ' ') + "x"), SensitiveRisks{});
  EXPECT_EQ(detect_sensitive_risks("机密★" + repeat(" \n", mb / 2) + "x"),
            (SensitiveRisks{{"明确密级标识", 1}}));
  EXPECT_EQ(detect_sensitive_risks("a@" + std::string(mb, 'b') + ".x!"), SensitiveRisks{});
  EXPECT_EQ(detect_sensitive_risks("机密★" + std::string(mb, ' ')),
            (SensitiveRisks{{"明确密级标识", 1}}));
  EXPECT_EQ(detect_sensitive_risks("本合同金额为" + std::string(mb, ' ') + "x"), SensitiveRisks{});
  EXPECT_EQ(detect_sensitive_risks("本合同金额为" + std::string(mb, ' ') + "100元"),
            (SensitiveRisks{{"合同金额", 1}}));
}

// The detector matches some kinds with rewritten patterns that avoid
// re-scanning; on any text they must count exactly what the patterns as
// written count.
TEST(DetectSensitiveRisks, CountsEqualThePatternsAsWritten) {
  // The reference counts come straight from the pattern constants, so a change to a constant moves
  // the expectation too, and any rewritten form in the detector has to follow it.
  const pattern::Pattern email(EMAIL_PATTERN), confidential(CONFIDENTIAL_PATTERN),
      salary(SALARY_PATTERN), contract(CONTRACT_AMOUNT_PATTERN);
  // Pieces of each kind's matches, so that random texts hit near-matches
  // often; every text is checked against all four patterns.
  const std::vector<std::vector<std::string>> alphabets = {
      {"a", "Zb", "1", ".", "-", "_", "%", "+", "@", "com", "b.", "@b.cd", "x@y.zz", "\u0131",
       "\u212a", " ", ",", "。", "\n"},
      {"本合同", "总",  "金额",   "本协议", "总价", "双方约定的合同金额",
       "为",     "是",  "：",     ":",      "=",    "人民币",
       "RMB",    "rmb", "￥",     "¥",      "100",  "5,000",
       ".",      " ",   "\u3000", "\n",     "万元", "元",
       "美元"},
      {"月薪", "基本工资", "年薪",   "8000", "1,", "5", "５", ".", ",",  " ", "\n",
       "元",   "万元",     "人民币", "RMB",  "￥", "¥", "；", ";", "啊", "。"},
      {"密级",         "文件", "保密级别", "：",   ":",  "绝密", "机密", "秘密",     "【",
       "】",           "[",    "]",        "★",    "☆",  "5",    "年",   "内部机密", "禁止外传",
       "仅限内部传阅", " ",    "\n",       "\r\n", "\t", "x"},
  };
  // With a fixed seed the same standard library produces the same texts on every run, so the round
  // number in a failure is enough to find its text again.
  std::mt19937 random(20240305);
  std::uniform_int_distribution<int> length(0, 24);
  for (int round = 0; round < 40000; ++round) {
    const std::vector<std::string>& tokens = alphabets[round % alphabets.size()];
    std::uniform_int_distribution<size_t> pick(0, tokens.size() - 1);
    std::string text;
    for (int n = length(random); n > 0; --n) text += tokens[pick(random)];
    const SensitiveRisks risks = detect_sensitive_risks(text);
    ASSERT_EQ(count_of(risks, kEmailLabel), static_cast<int64_t>(email.count(text))) << round;
    ASSERT_EQ(count_of(risks, kConfidentialLabel), static_cast<int64_t>(confidential.count(text)))
        << round;
    ASSERT_EQ(count_of(risks, kSalaryLabel), static_cast<int64_t>(salary.count(text))) << round;
    ASSERT_EQ(count_of(risks, kContractAmountLabel), static_cast<int64_t>(contract.count(text)))
        << round;
  }
}

// Fifteen digits pass without a check character; eighteen characters need the right one. For
// 11010519491231002X the weighted sum of the first 17 digits is 167, and 167 % 11 = 2 stands for
// X. For 440301199001011234 it is 184, remainder 8, which stands for 4, so the ending 5 fails.
// Full-width digits are read as digits, even mixed with ASCII ones, but a full-width X is refused.
TEST(ValidMainlandId, Checks) {
  const struct {
    const char* value;
    bool valid;
  } cases[] = {
      {"11010519491231002X", true},
      {"11010519491231002x", true},
      {"440301199001011234", true},
      {"440301199001011235", false},
      {"11010519491231002", false},
      {"123456789012345", true},
      {"12345678901234a", false},
      {"１２３４５６７８９０１２３４５", true},
      {"１１０１０５１９４９１２３１００２X", true},
      {"1101051949123100２X", true},
      {"11010519491231002Ｘ", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_mainland_id(c.value), c.valid) << c.value;
}

// Sixteen zeros have the sum 0, also a multiple of ten, so the sum rule alone would accept them
// and they have to be refused separately. Spaces and hyphens between groups do not enter the sum,
// and full-width digits count like ASCII ones.
TEST(ValidLuhn, Checks) {
  const struct {
    const char* value;
    bool valid;
  } cases[] = {
      {"6222021234567894", true},
      {"6222 0212 3456 7894", true},
      {"6222-0212-3456-7894", true},
      {"6222021234567895", false},
      {"4111111111111111", true},
      {"0000000000000000", false},
      {"6222021234567890128", true},
      {"622202123456789", false},
      {"62220212345678941234", false},
      {"６２２２０２１２３４５６７８９４", true},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_luhn(c.value), c.valid) << c.value;
}

TEST(HighImpact, FiveKindsAreHighImpactTwoAreContactDetails) {
  for (std::string_view label :
       {kContractAmountLabel, kIdLabel, kBankCardLabel, kSalaryLabel, kConfidentialLabel}) {
    EXPECT_TRUE(is_high_impact(label)) << label;
  }
  EXPECT_FALSE(is_high_impact(kPhoneLabel));
  EXPECT_FALSE(is_high_impact(kEmailLabel));
}

}  // namespace
}  // namespace quorvane::analyzers
