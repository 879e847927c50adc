/*
 * Checks how issue texts on records become the report's ranked problems. A record's issues field
 * holds pieces joined by "；"; the rules match markers inside it, top_problems counts records per
 * rule and keeps at most five rows, and the label of a row is then the key for affected_records,
 * example_detail and problem_example_list. Labels and markers are compared as literal text, so
 * rewording a rule or an issue means changing these expectations too.
 */
#include "quorvane/report/problem_digest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/report/report_records.h"

namespace quorvane::report {
namespace {

using testing::records_with_issues;
using testing::scan_of;
using testing::with_issues;

// The (label, count) pairs of the ranking.
std::vector<std::pair<std::string, int64_t>> ranking(const scanner::ScanResult& result) {
  // Drops the recommendation so that a whole ranking, order included, can be compared in one
  // assertion.
  std::vector<std::pair<std::string, int64_t>> out;
  for (const ProblemRow& row : top_problems(result)) out.emplace_back(row.label, row.count);
  return out;
}

TEST(ProblemRules, TableHoldsElevenKindsInOrder) {
  // A fatal check, because front() and back() below need a table that is not empty.
  ASSERT_EQ(PROBLEM_RULES.size(), 11u);
  EXPECT_EQ(PROBLEM_RULES.front().label, "重复或多个版本");
  EXPECT_EQ(PROBLEM_RULES.back().label, "文字读取异常");
  const auto markers = problem_markers("无法正常读取");
  // Copied into a vector so that the markers can be compared in order with one equality check.
  EXPECT_EQ(std::vector<std::string_view>(markers.begin(), markers.end()),
            (std::vector<std::string_view>{"损坏", "加密", "无法访问", "暂不支持", "旧版Office"}));
  // An unknown label yields no markers instead of an error.
  EXPECT_TRUE(problem_markers("不存在的问题").empty());
}

TEST(TopProblems, EmptyScanHasNoRows) { EXPECT_TRUE(top_problems(scan_of({})).empty()); }

TEST(TopProblems, SensitiveRowRankedSeventhReplacesTheFifth) {
  // Each entry is a name prefix, a number of records and their issue text. The counts fall from 7
  // to 1, so the sensitive rule ranks last of seven. The row with 3 records would be fifth and
  // gives up its place, while the first four stay as they are.
  const std::vector<models::FileRecord> records = records_with_issues({
      {"dup", 7, "完全重复资料（不建议重复入库）"},
      {"scan", 6, "疑似扫描文件"},
      {"short", 5, "内容较短"},
      {"broken", 4, "文件可能损坏或格式异常"},
      {"old", 3, "超过3年未更新"},
      {"name", 2, "文件名称或归档位置不清楚"},
      {"id", 1, "可能包含敏感信息"},
  });

  const std::vector<ProblemRow> rows = top_problems(scan_of(records));
  EXPECT_EQ(ranking(scan_of(records)), (std::vector<std::pair<std::string, int64_t>>{
                                           {"重复或多个版本", 7},
                                           {"扫描文件", 6},
                                           {"内容为空或过少", 5},
                                           {"无法正常读取", 4},
                                           {"可能包含敏感信息", 1},
                                       }));
  // The row moved up brings its own rule's advice, not that of the row it displaced. The index 4
  // ties this check to the order of PROBLEM_RULES.
  EXPECT_EQ(rows.back().recommendation, PROBLEM_RULES[4].recommendation);
}

TEST(TopProblems, SensitiveRowAlreadyInTheFiveStaysWhereItRanks) {
  const std::vector<models::FileRecord> records = records_with_issues({
      {"id", 4, "可能包含敏感信息"},
      {"dup", 3, "疑似存在多个版本"},
      {"scan", 3, "疑似扫描文件"},
      {"short", 2, "内容较短"},
      {"old", 2, "超过5年未更新"},
      {"name", 1, "文件名称或归档位置不清楚"},
  });
  // Six rules match, so the one with a single record drops out. The sensitive row is already first
  // and is neither moved nor repeated. The ties at 3 and at 2 are settled by label, whatever order
  // the records came in.
  EXPECT_EQ(ranking(scan_of(records)), (std::vector<std::pair<std::string, int64_t>>{
                                           {"可能包含敏感信息", 4},
                                           {"扫描文件", 3},
                                           {"重复或多个版本", 3},
                                           {"内容为空或过少", 2},
                                           {"长期未更新", 2},
                                       }));
}

TEST(TopProblems, EqualCountsRankByCodePoints) {
  const std::vector<models::FileRecord> records = records_with_issues({
      {"old", 2, "超过5年未更新"},
      {"scan", 2, "疑似扫描文件"},
      {"xlsx", 2, "Excel表头前有标题或说明"},
  });
  // 扫 (U+626B) comes before 长 (U+957F); a Latin label before both.
  EXPECT_EQ(ranking(scan_of(records)), (std::vector<std::pair<std::string, int64_t>>{
                                           {"Excel表头前有标题或说明", 2},
                                           {"扫描文件", 2},
                                           {"长期未更新", 2},
                                       }));
}

TEST(TopProblems, RecordCountsOncePerRuleButForEveryRuleItShows) {
  // The first two pieces both belong to the duplicate rule and add one to it, not two; the third
  // piece adds one to another rule.
  const scanner::ScanResult result = scan_of({
      with_issues("a.docx", "完全重复资料（不建议重复入库）；疑似存在多个版本；超过3年未更新"),
  });
  EXPECT_EQ(ranking(result), (std::vector<std::pair<std::string, int64_t>>{
                                 {"重复或多个版本", 1},
                                 {"长期未更新", 1},
                             }));
}

TEST(TopProblems, MarkersAreCaseSensitiveSubstrings) {
  const scanner::ScanResult result = scan_of({
      with_issues("a.xls", "旧版office格式"),                    // lower case: no marker
      with_issues("b.xlsx", "注意：Excel排版较复杂，建议整理"),  // marker inside a text
  });
  EXPECT_EQ(ranking(result), (std::vector<std::pair<std::string, int64_t>>{
                                 {"复杂表格或演示文稿", 1},
                             }));
}

TEST(AffectedRecords, InRecordOrderAndNoneForUnknownLabel) {
  // The first and third records carry different issue texts that lead to the same label, so one
  // rule gathers both.
  const scanner::ScanResult result = scan_of({
      with_issues("a.docx", "内容较短"),
      with_issues("b.docx", "超过3年未更新"),
      with_issues("c.docx", "有效内容过少"),
  });
  std::vector<std::string> paths;
  for (const models::FileRecord& record : affected_records(result, "内容为空或过少")) {
    paths.push_back(record.relative_path);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"a.docx", "c.docx"}));
  EXPECT_TRUE(affected_records(result, "没有这个问题").empty());
}

TEST(ExampleDetail, FirstMatchingCase) {
  models::FileRecord duplicate = with_issues("a.docx", "完全重复资料（不建议重复入库）");
  // Has both kinds of group, to show that the duplicate group is the one named when both are set.
  duplicate.duplicate_group = "重复组001";
  duplicate.version_group = "版本组002";
  models::FileRecord versioned = with_issues("b.docx", "疑似存在多个版本");
  versioned.version_group = "版本组002";
  models::FileRecord ungrouped = with_issues("c.docx", "发现完全相同的文件");
  models::FileRecord sensitive = with_issues("d.docx", "可能包含敏感信息");
  sensitive.sensitive_risks = "身份证号（2处）；手机号（1处）";
  models::FileRecord sensitive_bare = with_issues("e.docx", "可能包含敏感信息");
  models::FileRecord scanned = with_issues("f.pdf", "疑似扫描文件；超过3年未更新");
  scanned.parse_issue = "疑似扫描文件，需要OCR识别";
  // Has no parse_issue, so the detail falls back to the matching piece of the issues, even though
  // another piece stands before it.
  models::FileRecord scanned_bare = with_issues("g.pdf", "超过3年未更新；疑似扫描文件");
  models::FileRecord locked = with_issues("h.pdf", "文件已加密");
  locked.parse_issue = "文件已加密，无法读取内容";
  models::FileRecord named = with_issues("i.docx", "超过3年未更新；文件名称或归档位置不清楚");
  // The middle piece belongs to another problem; the expected detail leaves it out and joins the
  // two matching pieces again with "；".
  models::FileRecord two_pieces = with_issues("j.xlsx", "Excel排版较复杂；内容较短；PPT排版较复杂");

  // Holds pointers to the local records above, which therefore have to outlive the table. The last
  // row uses an unknown label, for which the whole issues text is returned.
  struct Case {
    const models::FileRecord* record;
    const char* label;
    const char* expected;
  } cases[] = {
      {&duplicate, "重复或多个版本", "完全重复资料（不建议重复入库）；所属重复组001"},
      {&versioned, "重复或多个版本", "疑似存在多个版本；所属版本组002"},
      {&ungrouped, "重复或多个版本", "发现完全相同的文件"},
      {&sensitive, "可能包含敏感信息", "身份证号（2处）；手机号（1处）"},
      {&sensitive_bare, "可能包含敏感信息", "检测到敏感信息特征"},
      {&scanned, "扫描文件", "疑似扫描文件，需要OCR识别"},
      {&scanned_bare, "扫描文件", "疑似扫描文件"},
      {&locked, "无法正常读取", "文件已加密，无法读取内容"},
      {&named, "命名或归档不清楚", "文件名称或归档位置不清楚"},
      {&two_pieces, "复杂表格或演示文稿", "Excel排版较复杂；PPT排版较复杂"},
      {&named, "没有这个问题", "超过3年未更新；文件名称或归档位置不清楚"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(example_detail(*c.record, c.label), c.expected) << c.record->relative_path;
  }
}

TEST(ProblemExampleList, FourExamplesThenAClosingCount) {
  // The values sit around the limit of four: 4 records give four examples and no remainder, 5
  // leave 1 over, and 1004 leave 1000.
  for (int affected : {0, 1, 4, 5, 1004}) {
    const scanner::ScanResult result = scan_of(records_with_issues({{"f", affected, "内容较短"}}));
    const ExampleList list = problem_example_list(result, "内容为空或过少");
    EXPECT_EQ(list.examples.size(), static_cast<size_t>(std::min(affected, 4))) << affected;
    EXPECT_EQ(list.more, std::max(affected - 4, 0)) << affected;
    // With no affected record the list is empty and has no first element to read.
    if (affected > 0) {
      EXPECT_EQ(list.examples[0], (Example{"f1.docx", "内容较短"}));
    }
  }
  EXPECT_EQ(more_line(1), "另有 1 份，请在《文档整改清单》中查看");
  EXPECT_EQ(more_line(1000), "另有 1,000 份，请在《文档整改清单》中查看");
}

}  // namespace
}  // namespace quorvane::report
