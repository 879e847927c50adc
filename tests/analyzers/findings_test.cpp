/*
 * Checks the rules that judge one file on its own, without comparing it to others. add_finding
 * merges one result into a file's findings, and initial_findings yields the merged result of its
 * rules in rule order, which a table of cases pins down. The other tests take the helpers one by
 * one: the share of garbled characters, the age, the name and folder checks and the parsing of
 * times.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvane/analyzers/document_checks.h"
#include "quorvane/analyzers/findings.h"
#include "quorvane/analyzers/initial_findings.h"
#include "quorvane/errors.h"
#include "quorvane/platform/platform.h"
#include "quorvane/text/unicode.h"
#include "tests/analyzers/analysis_items.h"

namespace quorvane::analyzers {
namespace {

using testing::Doc;
using testing::input;
using testing::with;

// Midnight at +08:00, so a modification time at midnight of that offset is a whole number of days
// old.
constexpr const char* kNow = "2024-06-01T00:00:00+08:00";

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : "；") + t;
  return out;
}

// Issues and recommendations are lists without repeats in order of first arrival, while status and
// priority move only towards the more serious value.
TEST(AddFinding, KeepsTextsOnceAndOnlyRaisesStatusAndPriority) {
  Findings f;
  add_finding(f, "甲", "建议甲", {models::READY, models::LOW});
  EXPECT_EQ(f.status, models::READY);
  EXPECT_EQ(f.priority, models::LOW);
  // Without explicit levels a finding counts as NEEDS_WORK and MEDIUM.
  add_finding(f, "乙", "建议乙");
  EXPECT_EQ(f.status, models::NEEDS_WORK);
  EXPECT_EQ(f.priority, models::MEDIUM);
  // The same texts again still raise the status and priority.
  add_finding(f, "甲", "建议甲", {models::NOT_READY, models::HIGH});
  EXPECT_EQ(f.issues, (std::vector<std::string>{"甲", "乙"}));
  EXPECT_EQ(f.recommendations, (std::vector<std::string>{"建议甲", "建议乙"}));
  EXPECT_EQ(f.status, models::NOT_READY);
  EXPECT_EQ(f.priority, models::HIGH);
  // A lighter finding lowers nothing; an empty recommendation is not kept.
  add_finding(f, "丙", "", {models::READY, models::LOW});
  EXPECT_EQ(f.issues.back(), "丙");
  EXPECT_EQ(f.recommendations.size(), 2u);
  EXPECT_EQ(f.status, models::NOT_READY);
  EXPECT_EQ(f.priority, models::HIGH);
}

// One file and the findings expected for it. issues holds them joined by "；"; where no rule
// applies, it and priority are empty.
struct RuleCase {
  const char* what;
  Doc doc;
  const char* issues;
  const char* status;
  const char* priority;
};

// The cases vary a default Doc, which has no finding by itself: 500 characters, five months old, a
// plain name. The length limits are 50 and 200, so 49 is too little, 199 is short and 200 is
// enough.
TEST(InitialFindings, Rules) {
  const RuleCase cases[] = {
      {"no finding", {}, "", models::READY, ""},
      {"attachment alone", with({}, [](Doc& d) { d.path = "/资料/合同模版.docx"; }),
       "附件/模板资料，建议单独管理", models::READY, models::MEDIUM},
      // Rules 1-5: the reading and the length of the text.
      {"not readable",
       with({},
            [](Doc& d) {
              d.status = models::UNAVAILABLE;
              d.issue = "第一版暂不支持读取此类文件";
              // No length finding joins the reading issue although the length is 0.
              d.content_length = 0;
            }),
       "第一版暂不支持读取此类文件", models::NOT_READY, models::HIGH},
      {"not readable, no issue", with({}, [](Doc& d) { d.status = models::UNAVAILABLE; }),
       "当前无法读取", models::NOT_READY, models::HIGH},
      {"scanned pdf: no length finding",
       with({},
            [](Doc& d) {
              d.path = "/资料/扫描件.pdf";
              d.status = models::SPECIAL;
              // Length 0 would otherwise count as empty content and make the file NOT_READY; for a
              // special reading that rule is left out.
              d.issue = "疑似扫描文件，需要先识别文字", d.content_length = 0;
              d.text = "";
            }),
       "疑似扫描文件，需要先识别文字", models::NEEDS_WORK, models::MEDIUM},
      {"damaged",
       with({},
            [](Doc& d) {
              d.status = models::SPECIAL;
              // SPECIAL covers failures of different gravity, so the wording of the issue sets the
              // level: damaged, encrypted and inaccessible files are NOT_READY, while scans and
              // other failures are NEEDS_WORK.
              d.issue = "文件可能损坏或格式异常（BadZipFile）";
              d.content_length = 0;
            }),
       "文件可能损坏或格式异常（BadZipFile）", models::NOT_READY, models::HIGH},
      {"encrypted",
       with({},
            [](Doc& d) {
              d.status = models::SPECIAL;
              d.issue = "文件已加密，需要提供可读取版本";
            }),
       "文件已加密，需要提供可读取版本", models::NOT_READY, models::HIGH},
      {"no access",
       with({},
            [](Doc& d) {
              d.status = models::SPECIAL;
              d.issue = "文件无法访问，请检查权限或是否被占用";
            }),
       "文件无法访问，请检查权限或是否被占用", models::NOT_READY, models::HIGH},
      {"other reading failure",
       with({},
            [](Doc& d) {
              d.status = models::SPECIAL;
              d.issue = "文件读取异常（KeyError）";
            }),
       "文件读取异常（KeyError）", models::NEEDS_WORK, models::MEDIUM},
      {"special, no issue", with({}, [](Doc& d) { d.status = models::SPECIAL; }), "需要特殊处理",
       models::NEEDS_WORK, models::MEDIUM},
      {"empty",
       with({},
            [](Doc& d) {
              d.content_length = 0;
              d.text = "";
            }),
       "没有读取到有效内容", models::NOT_READY, models::HIGH},
      {"empty spreadsheet",
       with({},
            [](Doc& d) {
              d.path = "/资料/台账.xlsx";
              // Spreadsheets are excused from the short-text finding only, not from this one.
              d.content_length = 0;
              d.text = "";
            }),
       "没有读取到有效内容", models::NOT_READY, models::HIGH},
      {"49 characters", with({}, [](Doc& d) { d.content_length = 49; }), "有效内容过少",
       models::NEEDS_WORK, models::MEDIUM},
      {"120 characters", with({}, [](Doc& d) { d.content_length = 120; }), "内容较短",
       models::NEEDS_WORK, models::LOW},
      {"199 characters", with({}, [](Doc& d) { d.content_length = 199; }), "内容较短",
       models::NEEDS_WORK, models::LOW},
      {"200 characters", with({}, [](Doc& d) { d.content_length = 200; }), "", models::READY, ""},
      {"spreadsheet of 120",
       with({},
            [](Doc& d) {
              d.path = "/资料/台账.xlsx";
              // From 50 to 199 characters a document is called short, but a spreadsheet gets no
              // finding.
              d.content_length = 120;
            }),
       "", models::READY, ""},
      {"spreadsheet of 49",
       with({},
            [](Doc& d) {
              d.path = "/资料/台账.XLSX";
              d.content_length = 49;
            }),
       "有效内容过少", models::NEEDS_WORK, models::MEDIUM},
      // Rules 6-7: garbled text.
      {"3 of 10 garbled", with({}, [](Doc& d) { d.text = "正文正文正文正\uFFFD\uFFFD\n\uFFFD"; }),
       "内容主要是乱码", models::NOT_READY, models::HIGH},
      {"1 of 10 garbled", with({}, [](Doc& d) { d.text = "正文 正文 正文正文正\uFFFD"; }),
       "部分文字可能是乱码", models::NEEDS_WORK, models::MEDIUM},
      {"only white space", with({}, [](Doc& d) { d.text = "  \n\n \t"; }), "", models::READY, ""},
      // Rules 8-9: age.
      {"1826 days", with({}, [](Doc& d) { d.modified_at = "2019-06-02T00:00:00+08:00"; }),
       "超过3年未更新", models::NEEDS_WORK, models::LOW},
      {"1827 days", with({}, [](Doc& d) { d.modified_at = "2019-06-01T00:00:00+08:00"; }),
       "超过5年未更新", models::NEEDS_WORK, models::LOW},
      {"1096 days", with({}, [](Doc& d) { d.modified_at = "2021-06-01T00:00:00+08:00"; }),
       "超过3年未更新", models::NEEDS_WORK, models::LOW},
      {"1095 days", with({}, [](Doc& d) { d.modified_at = "2021-06-02T00:00:00+08:00"; }), "",
       models::READY, ""},
      // Rule 10.
      {"bad name", with({}, [](Doc& d) { d.path = "/资料/新建文档 (2).docx"; }),
       "文件名称或归档位置不清楚", models::NEEDS_WORK, models::LOW},
      // Rules 11-13: layout warnings.
      {"spreadsheet with all three warnings",
       with({},
            [](Doc& d) {
              d.path = "/资料/台账.xlsx";
              // The warning about title rows becomes a finding of its own, placed first although
              // it is second here. The other two are joined with "、" into the layout finding,
              // which raises the priority from LOW to MEDIUM.
              d.warnings = {"前10行存在多处或跨行合并单元格，可能是多行表头",
                            "正式表头前存在合并标题、说明或空行", "包含3个计算公式"};
            }),
       "Excel表头前有标题或说明（正式表头前存在合并标题、说明或空行）；"
       "Excel排版较复杂（前10行存在多处或跨行合并单元格，可能是多行表头、包含3个计算公式）",
       models::NEEDS_WORK, models::MEDIUM},
      {"spreadsheet with title rows only",
       with({},
            [](Doc& d) {
              d.path = "/资料/台账.xlsx";
              d.warnings = {"正式表头前存在合并标题、说明或空行"};
            }),
       "Excel表头前有标题或说明（正式表头前存在合并标题、说明或空行）", models::NEEDS_WORK,
       models::LOW},
      {"presentation",
       with({},
            [](Doc& d) {
              d.path = "/资料/介绍.pptx",
              d.warnings = {"2页包含表格、图表或组合对象", "1页存在复杂图文混排"};
            }),
       "PPT排版较复杂（2页包含表格、图表或组合对象、1页存在复杂图文混排）", models::NEEDS_WORK,
       models::MEDIUM},
      {"warnings of other types are ignored",
       with({}, [](Doc& d) { d.warnings = {"包含3个计算公式"}; }), "", models::READY, ""},
      // Rules 15-16: sensitive information.
      {"phone only", with({}, [](Doc& d) { d.text = "联系电话13812345678"; }),
       "包含联系方式，建议确认展示范围", models::READY, models::LOW},
      {"phone and id",
       with({}, [](Doc& d) { d.text = "电话13812345678，身份证11010519491231002X"; }),
       "可能包含敏感信息", models::NEEDS_WORK, models::MEDIUM},
      // Findings keep the rule order.
      {"several findings",
       with({},
            [](Doc& d) {
              // Five rules apply at once: 30 characters, the age, the folder 待整理, the mark 附件 in
              // the name and an e-mail address. The age is reported once, as over five years and
              // not also as over three.
              d.path = "/资料/待整理/附件3 报价单.docx";
              d.content_length = 30, d.modified_at = "2010-01-01T00:00:00+08:00";
              d.text = "联系人邮箱 a@b.com";
            }),
       "有效内容过少；超过5年未更新；文件名称或归档位置不清楚；附件/模板资料，建议单独管理；"
       "包含联系方式，建议确认展示范围",
       models::NEEDS_WORK, models::MEDIUM},
  };
  const calendar::Instant now = calendar::parse_iso_datetime(kNow);
  for (const RuleCase& c : cases) {
    const Findings f = initial_findings(input(c.doc), now);
    EXPECT_EQ(joined(f.issues), c.issues) << c.what;
    EXPECT_EQ(f.status, c.status) << c.what;
    EXPECT_EQ(f.priority, c.priority) << c.what;
    // add_finding drops empty and repeated recommendations, so equal counts mean that the issues
    // each brought one of their own.
    EXPECT_EQ(f.recommendations.size(), f.issues.size()) << c.what;
  }
}

// The kinds and counts stay available beside the issue text, whether the lighter contact rule or
// the heavier one applies.
TEST(InitialFindings, KeepsTheSensitiveResultWhicheverRuleApplies) {
  const calendar::Instant now = calendar::parse_iso_datetime(kNow);
  Doc contact;
  contact.text = "13812345678 与 13987654321";
  // Two phone numbers make one entry with count 2, not two entries.
  EXPECT_EQ(initial_findings(input(contact), now).sensitive_risks,
            (SensitiveRisks{{"手机号码", 2}}));
  Doc high;
  high.text = "密级：秘密";
  EXPECT_EQ(initial_findings(input(high), now).sensitive_risks,
            (SensitiveRisks{{"明确密级标识", 1}}));
  // Nothing found is std::nullopt, not an empty list.
  EXPECT_EQ(initial_findings(input(Doc{}), now).sensitive_risks, std::nullopt);
  const Findings f = initial_findings(input(high), now);
  EXPECT_EQ(f.recommendations, (std::vector<std::string>{"请确认资料的使用对象和访问范围"}));
}

// An unreadable time stops the whole check; the age rule is not quietly left out.
TEST(InitialFindings, MalformedModificationTimeIsAValueError) {
  Doc d;
  d.modified_at = "yesterday";
  EXPECT_THROW(initial_findings(input(d), calendar::parse_iso_datetime(kNow)), ValueError);
}

TEST(GarbledRatio, CountsSuspiciousAmongNonSpaceCharacters) {
  const struct {
    const char* what;
    // Must be a std::string built with a length for the zero-byte case: a char pointer would end
    // the text before the zero.
    std::string text;
    double ratio;
  } cases[] = {
      {"empty", "", 0.0},
      {"plain", "abc正文", 0.0},
      {"white space only", "\t\n \u3000\x1c", 0.0},
      {"zero byte", std::string("a\0", 2), 0.5},
      {"escape control", "a\x1b", 0.5},
      {"replacement character", "a\uFFFD", 0.5},
      {"private use", "\uE000", 1.0},
      {"unassigned", "\u0378", 1.0},
      {"assigned only after Unicode 15.0", "\u2FFC", 1.0},
      {"assigned in Unicode 15.0", "\U00011F50", 0.0},
      {"white space is not counted", "\uFFFD \n\n a", 0.5},
  };
  // The last case has two characters that are not white space, one of them suspicious, hence 0.5.
  // Text with none gives 0.0 in place of a division by zero. U+001C counts as white space here
  // although it is a control character.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(garbled_ratio(c.text), c.ratio) << c.what;
}

// A text of one character can only have ratio 1 or 0, so it shows directly how that code point is
// classed.
TEST(GarbledRatio, AgreesWithTheCharacterDatabaseOnEveryCodePoint) {
  std::string one;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates have no valid UTF-8 form, and white space gives ratio 0 even where its category
    // is Cc, as for a tab.
    if ((c >= 0xD800 && c <= 0xDFFF) || text::is_space(c)) continue;
    one.clear();
    text::append_utf8(one, c);
    const std::string_view category = text::general_category(c);
    const bool suspicious =
        c == 0xFFFD || category == "Cc" || category == "Cn" || category == "Co" || category == "Cs";
    if (garbled_ratio(one) != (suspicious ? 1.0 : 0.0)) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c);
      break;
    }
  }
}

TEST(AgeInYears, WholeDaysOverDaysPerYear) {
  const calendar::Instant now = calendar::parse_iso_datetime(kNow);
  // Five years with the leap days of 2020 and 2024 are 5 * 365 + 2 = 1827 days, which divided by
  // 365.25 is just over 5; 1826 days stay just under.
  EXPECT_DOUBLE_EQ(age_in_years("2019-06-01T00:00:00+08:00", now), 1827 / 365.25);
  // The part of a day is dropped.
  EXPECT_DOUBLE_EQ(age_in_years("2019-06-01T00:01:00+08:00", now), 1826 / 365.25);
  // Without an offset the time is UTC.
  EXPECT_DOUBLE_EQ(age_in_years("2024-05-30T16:00:00", now), 1 / 365.25);
  // now is 2024-05-31T16:00:00 in UTC, so this is one second short of a full day and counts as
  // none.
  EXPECT_DOUBLE_EQ(age_in_years("2024-05-30T16:00:01", now), 0.0);
  // A time in the future is age 0.
  EXPECT_DOUBLE_EQ(age_in_years("2030-01-01T00:00:00+00:00", now), 0.0);
  EXPECT_THROW(age_in_years("2024-13-01T00:00:00", now), ValueError);
  EXPECT_THROW(age_in_years("", now), ValueError);
}

// The trimmed stem must be a generic name as a whole: 最新版 is bad, 最终方案 is not. Four digits are
// bad, full-width ones too, but five are not, and full-width brackets around a copy number do not
// match. Folders are also compared by their whole trimmed name, so 待整理 counts and 临时文件 does not.
// As a file's stem, 待整理 is accepted.
TEST(HasBadName, StemsAndFolders) {
  const struct {
    const char* path;
    bool bad;
  } cases[] = {
      {"/资料/新建文档 (2).docx", true},
      {"/资料/未命名3.txt", true},
      {"/资料/副本.pdf", true},
      {"/资料/2023.xlsx", true},
      {"/资料/２０２３.xlsx", true},
      {"/资料/FINAL版 2.docx", true},
      {"/资料/最新版.docx", true},
      {"/资料/  新建  .docx", true},
      {"/资料/新建文件夹.txt", true},
      {"/资料/复件 12.md", true},
      {"/资料/新建文档（2）.docx", false},
      {"/资料/20231.xlsx", false},
      {"/资料/最终方案.docx", false},
      {"/资料/员工手册.docx", false},
      {"/资料/待整理/员工手册.docx", true},
      {"/临时/项目/2024/员工手册.docx", true},
      {"/资料/ 其他 /员工手册.docx", true},
      {"/资料/临时文件/员工手册.docx", false},
      {"/资料/员工手册/待整理.docx", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_bad_name(platform::utf8_to_path(c.path)), c.bad) << c.path;
  }
}

// The mark may stand at the start or the end of the stem, but a folder named 附件 does not make its
// files attachments.
TEST(IsAttachmentOrTemplate, StemContainsTheMark) {
  const struct {
    const char* path;
    bool expected;
  } cases[] = {
      {"/资料/合同模版.docx", true}, {"/资料/附件3 报价单.xlsx", true},
      {"/资料/报价模板.xlsx", true}, {"/资料/模型说明.docx", false},
      {"/附件/说明.docx", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_attachment_or_template(platform::utf8_to_path(c.path)), c.expected) << c.path;
  }
}

TEST(ParseIsoDatetime, Forms) {
  // This is 06:07:09 in UTC, the instant the next three forms must give; the one without an offset
  // is read as UTC.
  const calendar::Instant t = calendar::parse_iso_datetime("2024-03-05T14:07:09+08:00");
  EXPECT_EQ(calendar::parse_iso_datetime("2024-03-05T06:07:09Z"), t);
  EXPECT_EQ(calendar::parse_iso_datetime("2024-03-05 06:07:09"), t);
  EXPECT_EQ(calendar::parse_iso_datetime("20240305T140709+0800"), t);
  EXPECT_EQ(calendar::parse_iso_datetime("2024-03-05T14:07:09.250+08:00") - t,
            std::chrono::milliseconds(250));
  // A date alone means midnight UTC.
  EXPECT_EQ(calendar::parse_iso_datetime("2024-03-05") + std::chrono::hours(6) +
                std::chrono::minutes(7) + std::chrono::seconds(9),
            t);
  // Refused in turn: a day the month lacks, hour 24, a one-digit hour, an offset of 25 hours,
  // slashes and a trailing space.
  for (const char* bad : {"2024-02-30T00:00:00", "2024-03-05T24:00:00", "2024-03-05T1:00",
                          "2024-03-05T10:00:00+25:00", "2024/03/05", "2024-03-05T10:00:00 "}) {
    EXPECT_THROW(calendar::parse_iso_datetime(bad), ValueError) << bad;
  }
}

}  // namespace
}  // namespace quorvane::analyzers
