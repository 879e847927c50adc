/*
 * Checks the numbers and sentences that the report derives from a scan: metric cards, format
 * families, length bins and the conclusion paragraphs. Each test builds records with typed, sets
 * the fields that matter, wraps them with scan_of and compares the full result or selected
 * entries. Records are sorted by parse status as well as by their own values, so an unreadable
 * file counts in the totals but not in a length bin. Empty scans are covered throughout, since
 * percentages then have a total of zero.
 */
#include "quorvane/report/report_figures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/report/report_records.h"

namespace quorvane::report {
namespace {

using testing::scan_of;
using testing::with_issues;

// Starts from a record without issues, so that a test's result depends only on the type, status
// and length given here and on fields it sets later.
models::FileRecord typed(std::string path, std::string display_type, const char* parse_status,
                         int64_t content_length = 0) {
  models::FileRecord record = with_issues(std::move(path), "");
  record.display_type = std::move(display_type);
  record.parse_status = parse_status;
  record.content_length = content_length;
  return record;
}

TEST(Metrics, EmptyScan) {
  // All six cards appear even without records, in a fixed order, and the percentages come out as
  // 0% instead of dividing by zero.
  EXPECT_EQ(metrics(scan_of({})), (std::vector<Metric>{
                                      {"总文档数", "0份", "本次盘点的全部资料", "blue"},
                                      {"总数据量", "0 B", "资料占用的本地空间", "blue"},
                                      {"可直接解析", "0份", "占全部资料的0%", "green"},
                                      {"需特殊处理", "0份", "含扫描、加密、损坏或旧格式", "orange"},
                                      {"疑似重复文档", "0份", "涉及0组重复或多版本资料", "orange"},
                                      {"暂无法解析", "0份", "占全部资料的0%", "red"},
                                  }));
}

TEST(Metrics, CountsStatusesSizesAndDuplicates) {
  std::vector<models::FileRecord> records;
  // 1500 records of 1024 bytes make 1,536,000 bytes, about 1.46 MB, shown as 1.5 MB. That number
  // of records also brings the thousands separator into the counts.
  for (int i = 0; i < 1500; ++i) {
    models::FileRecord record = typed("f" + std::to_string(i), "Word", models::DIRECT);
    record.size_bytes = 1024;
    records.push_back(record);
  }
  records[0].parse_status = models::SPECIAL;
  records[1].parse_status = models::UNAVAILABLE;
  records[2].parse_status = models::NOT_PARSED;  // in the total only
  // One record in both kinds of group counts once; each group counts.
  records[3].duplicate_group = "重复组001";
  records[3].version_group = "版本组001";
  records[4].duplicate_group = "重复组001";
  records[5].version_group = "版本组002";

  const std::vector<Metric> cards = metrics(scan_of(records));
  // Fatal, because the checks below index the cards.
  ASSERT_EQ(cards.size(), 6u);
  EXPECT_EQ(cards[0].value, "1,500份");
  EXPECT_EQ(cards[1].value, "1.5 MB");
  // Three of the 1500 records were given another status, which leaves 1,497. Their share of 99.8%
  // rounds to 100%, although not every record is readable.
  EXPECT_EQ(cards[2].value, "1,497份");
  EXPECT_EQ(cards[2].note, "占全部资料的100%");
  EXPECT_EQ(cards[3].value, "1份");
  // Records 3, 4 and 5 are in some group, so three files count. The groups are one duplicate
  // group, shared by two records, and two version groups, which also makes three.
  EXPECT_EQ(cards[4].value, "3份");
  EXPECT_EQ(cards[4].note, "涉及3组重复或多版本资料");
  EXPECT_EQ(cards[5].value, "1份");
  EXPECT_EQ(cards[5].note, "占全部资料的0%");
}

TEST(GroupedTypes, FamiliesInFixedOrderWithoutEmptyOnes) {
  const scanner::ScanResult result = scan_of({
      typed("a", "PDF", models::DIRECT),
      typed("b", "Word（旧格式）", models::SPECIAL),
      typed("c", "无扩展名文件", models::UNAVAILABLE),
      typed("d", "表格数据", models::UNAVAILABLE),
      typed("e", "Word", models::DIRECT),
      typed("f", "文本", models::DIRECT),
      typed("g", "", models::UNAVAILABLE),
  });
  // The old Word format joins the Word family. The file without extension, the table data and the
  // empty type fall together into the last family, which is why it has 3.
  EXPECT_EQ(grouped_types(result), (CountList{{"Word", 2}, {"PDF", 1}, {"文本", 1}, {"其他", 3}}));
  EXPECT_TRUE(grouped_types(scan_of({})).empty());
}

TEST(LengthDistribution, BinBoundariesAndUnreadableRow) {
  std::vector<models::FileRecord> records;
  // Each pair of values marks the ends of one bin: a lower bound belongs to its bin and an upper
  // bound to the next, so 499 and 500 are separated.
  for (int64_t length : {0, 499, 500, 1999, 2000, 4999, 5000, 9999, 10000, 2000000}) {
    records.push_back(typed("f", "Word", models::DIRECT, length));
  }
  // Its length of 50 would fit the first bin, but the parse status decides first and sends it to
  // the uncounted row.
  records.push_back(typed("s", "PDF", models::SPECIAL, 50));  // not counted in any bin
  records.push_back(typed("u", "其他", models::UNAVAILABLE));
  EXPECT_EQ(length_distribution(scan_of(records)), (CountList{
                                                       {"500字以内", 2},
                                                       {"500～2,000字", 2},
                                                       {"2,000～5,000字", 2},
                                                       {"5,000～10,000字", 2},
                                                       {"10,000字以上", 2},
                                                       {"暂无法统计", 2},
                                                   }));
  // The five bins stay with a count of zero, whereas the row for unreadable files is left out when
  // there are none.
  EXPECT_EQ(length_distribution(scan_of({})), (CountList{
                                                  {"500字以内", 0},
                                                  {"500～2,000字", 0},
                                                  {"2,000～5,000字", 0},
                                                  {"5,000～10,000字", 0},
                                                  {"10,000字以上", 0},
                                              }));
}

TEST(LengthDistributionNote, FirstCaseThatApplies) {
  models::FileRecord scanned = typed("scan.pdf", "PDF", models::SPECIAL);
  scanned.parse_issue = "疑似扫描文件，需要OCR识别";
  scanned.document_scale = 1200;
  // A copy, so both are scanned PDFs; their scales of 1200 and 34 add up to the 1,234 pages in the
  // first expected note.
  models::FileRecord scanned_too = scanned;
  scanned_too.document_scale = 34;
  models::FileRecord scanned_word = typed("scan.docx", "Word", models::SPECIAL);  // not a PDF
  scanned_word.parse_issue = "疑似扫描文件";
  const models::FileRecord unreadable = typed("old.doc", "Word（旧格式）", models::SPECIAL);
  const models::FileRecord readable = typed("a.docx", "Word", models::DIRECT, 800);

  // Scanned PDFs take precedence: the other unreadable file is present too, but the note neither
  // counts nor mentions it.
  EXPECT_EQ(length_distribution_note(scan_of({scanned, scanned_too, unreadable, readable})),
            "其中2份扫描版PDF共1,234页，因没有可读取的文字层，单独列为“暂无法统计”，"
            "不计入500字以内。");
  // Without a scanned PDF, the general wording counts every unreadable file, here the scanned Word
  // document and the old one.
  EXPECT_EQ(length_distribution_note(scan_of({scanned_word, unreadable, readable})),
            "有2份资料暂时无法可靠统计字数，已单独列出。其余篇幅按工具能够读取到的文字统计。");
  EXPECT_EQ(length_distribution_note(scan_of({readable})),
            "篇幅根据工具能够读取到的文字统计，仅用于了解资料的大致情况。");
  EXPECT_EQ(length_distribution_note(scan_of({})),
            "篇幅根据工具能够读取到的文字统计，仅用于了解资料的大致情况。");
}

TEST(ConclusionParagraphs, EmptyScan) {
  const std::string use =
      "从入库情况看：0份（0%）未发现明显阻碍；0份（0%）需要先整理；0份（0%）"
      "不建议现在进入知识库。";
  EXPECT_EQ(conclusion_paragraphs(scan_of({})),
            (std::vector<std::string>{
                "本次共检查0份资料，总数据量0 B。",
                "从读取情况看：0份可直接解析，0份需特殊处理，0份疑似重复，0份暂时无法解析。",
                use,
                "其中最需要处理的问题是：未发现集中问题。",
                "建议规划知识库：暂未形成明确建议。",
            }));
}

TEST(ConclusionParagraphs, NamesTopThreeProblemsAndPlannedBases) {
  std::vector<models::FileRecord> records;
  // Names each record after the current size of the vector, so the names are unique, and gives it
  // 512 bytes; four of them make the 2.0 KB expected below.
  auto add = [&records](const char* status, const char* parse, const char* issues) {
    models::FileRecord record = typed("f" + std::to_string(records.size()), "Word", parse);
    record.use_status = status;
    record.issues = issues;
    record.size_bytes = 512;
    records.push_back(record);
  };
  add(models::READY, models::DIRECT, "");
  add(models::NEEDS_WORK, models::DIRECT, "内容较短；超过3年未更新");
  add(models::NEEDS_WORK, models::DIRECT, "内容较短；可能包含敏感信息");
  add(models::NOT_READY, models::SPECIAL, "疑似扫描文件；超过3年未更新；内容较短");
  // The only group in the scan, and so the source of the single suspected duplicate in the second
  // paragraph.
  records[1].version_group = "版本组001";
  const std::vector<models::KnowledgeBasePlan> plans = {{"制度流程库", "", 2, "", ""},
                                                        {models::PENDING, "", 1, "", ""},
                                                        {"客户服务库", "", 1, "", ""}};

  const std::vector<std::string> paragraphs = conclusion_paragraphs(scan_of(records, plans));
  ASSERT_EQ(paragraphs.size(), 5u);
  EXPECT_EQ(paragraphs[0], "本次共检查4份资料，总数据量2.0 KB。");
  EXPECT_EQ(paragraphs[1],
            "从读取情况看：3份可直接解析，1份需特殊处理，1份疑似重复，0份暂时无法解析。");
  EXPECT_EQ(paragraphs[2],
            "从入库情况看：1份（25%）未发现明显阻碍；2份（50%）需要先整理；1份（25%）"
            "不建议现在进入知识库。");
  // Only three problems are named. The sensitive and the scanned problem both have one record, and
  // the tie goes to the label with the lower code point, 可 before 扫.
  EXPECT_EQ(paragraphs[3],
            "其中最需要处理的问题是：内容为空或过少（3份）、长期未更新（2份）、可能包含敏感信息（1"
            "份）。");
  // The pending plan is skipped although it stands between the other two; if it is the only plan,
  // the text for no suggestion is used.
  EXPECT_EQ(paragraphs[4], "建议规划知识库：制度流程库、客户服务库。");
  EXPECT_EQ(conclusion_paragraphs(scan_of(records, {{models::PENDING, "", 4, "", ""}}))[4],
            "建议规划知识库：暂未形成明确建议。");
}

}  // namespace
}  // namespace quorvane::report
