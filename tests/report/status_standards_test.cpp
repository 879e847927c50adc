/*
 * Checks the wording and arithmetic behind the report's status section, using small hand-built
 * scans. One record first gives a detail text; that text then reappears inside the example
 * sentences of its status, followed by a clause that differs between statuses; the last test
 * checks counts, percentages and examples together. Example lists follow the order of the records
 * handed to scan_of, so the order of the records in a test is part of its expectation.
 */
#include "quorvane/report/status_standards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/report/report_records.h"

namespace quorvane::report {
namespace {

using testing::scan_of;
using testing::with_issues;

// Fields other than the path, issues and status keep their defaults, so a test that needs risks
// sets them on the returned record.
models::FileRecord with_status(std::string path, const char* status, std::string issues = "") {
  models::FileRecord record = with_issues(std::move(path), std::move(issues));
  record.use_status = status;
  return record;
}

TEST(StatusExampleDetail, FirstNonEmptyTextThenRisks) {
  models::FileRecord from_issues = with_issues("a", "内容较短");
  // Issues win over the parse issue, and the parse issue over the scan note. This record and the
  // next also fill a lower-ranked field, so a wrong order would show.
  from_issues.parse_issue = "读取异常";
  models::FileRecord from_parse = with_issues("b", "");
  from_parse.parse_issue = "文件已加密";
  from_parse.scan_note = "需要人工确认文件类型";
  models::FileRecord from_note = with_issues("c", "");
  from_note.scan_note = "第一版暂不读取正文";
  // With all three texts empty, the fixed wording 需要人工确认 is expected.
  models::FileRecord nothing = with_issues("d", "");
  models::FileRecord sensitive = with_issues("e", "可能包含敏感信息");
  sensitive.sensitive_risks = "手机号（2处）";
  // Risks are appended in brackets only when the issue text speaks of sensitive information. Here
  // they are set but the text is about length, so they stay out.
  models::FileRecord risks_not_named = with_issues("f", "内容较短");
  risks_not_named.sensitive_risks = "手机号（2处）";
  models::FileRecord named_without_risks = with_issues("g", "可能包含敏感信息");

  struct Case {
    const models::FileRecord* record;
    const char* expected;
  } cases[] = {
      {&from_issues, "内容较短"},
      {&from_parse, "文件已加密"},
      {&from_note, "第一版暂不读取正文"},
      {&nothing, "需要人工确认"},
      {&sensitive, "可能包含敏感信息（手机号（2处））"},
      {&risks_not_named, "内容较短"},
      {&named_without_risks, "可能包含敏感信息"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(status_example_detail(*c.record), c.expected) << c.record->relative_path;
  }
}

TEST(StatusExampleList, ThreeExamplesWithSuffixThenClosingCount) {
  models::FileRecord sensitive =
      with_status("人事/名单.xlsx", models::NEEDS_WORK, "可能包含敏感信息");
  sensitive.sensitive_risks = "身份证号（3处）";
  const scanner::ScanResult result = scan_of({
      sensitive,
      with_status("b.docx", models::NEEDS_WORK, "内容较短"),
      with_status("c.docx", models::READY),
      with_status("d.docx", models::NEEDS_WORK, "超过3年未更新"),
      with_status("e.docx", models::NEEDS_WORK, "内容较短"),
      with_status("f.doc", models::NOT_READY, "旧版Office格式"),
  });

  // Four records need work: the spreadsheet, b, d and e. The first three are listed and e is left
  // to the count, so `more` is 4 - 3 = 1.
  const std::optional<ExampleList> work = status_example_list(result, models::NEEDS_WORK);
  ASSERT_TRUE(work.has_value());
  EXPECT_EQ(work->examples,
            (std::vector<Example>{
                {"人事/名单.xlsx", "可能包含敏感信息（身份证号（3处）），需整理后再入库。"},
                {"b.docx", "内容较短，需整理后再入库。"},
                {"d.docx", "超过3年未更新，需整理后再入库。"},
            }));
  EXPECT_EQ(work->more, 1);

  const std::optional<ExampleList> blocked = status_example_list(result, models::NOT_READY);
  ASSERT_TRUE(blocked.has_value());
  EXPECT_EQ(blocked->examples,
            (std::vector<Example>{{"f.doc", "旧版Office格式，当前不建议入库。"}}));
  EXPECT_EQ(blocked->more, 0);
}

TEST(StatusExampleList, NoneForReadyOrStatusWithoutRecords) {
  // READY gets no list even though a record has that status; the other calls match no record.
  const scanner::ScanResult result = scan_of({with_status("a.docx", models::READY)});
  EXPECT_FALSE(status_example_list(result, models::READY).has_value());
  EXPECT_FALSE(status_example_list(result, models::NEEDS_WORK).has_value());
  EXPECT_FALSE(status_example_list(result, models::NOT_READY).has_value());
  EXPECT_FALSE(status_example_list(result, "其他状态").has_value());
}

TEST(StatusStandardFigures, CountsPercentagesAndExamples) {
  const scanner::ScanResult result = scan_of({
      with_status("a", models::READY),
      with_status("b", models::READY),
      with_status("c", models::READY),
      with_status("d", models::NEEDS_WORK, "内容较短"),
      with_status("e", models::NOT_JUDGED),  // in the total, in no status count
      with_status("f", models::READY),
      with_status("g", models::READY),
      with_status("h", models::READY),
  });
  const std::vector<StandardFigures> figures = status_standard_figures(result);
  ASSERT_EQ(figures.size(), 3u);
  EXPECT_EQ(figures[0].standard.status, models::READY);
  // The total is 8 with the unjudged record e, so 6 / 8 gives 75%; without e it would be 6 / 7,
  // about 86%.
  EXPECT_EQ(figures[0].count, 6);
  EXPECT_EQ(figures[0].percentage, "75%");
  EXPECT_FALSE(figures[0].examples.has_value());
  EXPECT_EQ(figures[1].count, 1);
  EXPECT_EQ(figures[1].percentage, "12%");  // 12.5 rounds to even
  ASSERT_TRUE(figures[1].examples.has_value());
  // A status without records still has its row, with zero figures and no examples.
  EXPECT_EQ(figures[2].count, 0);
  EXPECT_EQ(figures[2].percentage, "0%");
  EXPECT_FALSE(figures[2].examples.has_value());
}

}  // namespace
}  // namespace quorvane::report
