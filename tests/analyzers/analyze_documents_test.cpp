/*
 * Feeds built inputs to analyze_documents and checks the records it returns, which keep the order
 * of the inputs. Files written to a temporary folder are hashed by their bytes; a plain Doc has
 * size 0 and can only be grouped by its text or title. A record's own findings, the duplicate
 * finding and the version finding end up in one string of issues and one of recommendations,
 * joined with "；".
 */
#include "quorvane/analyzers/analyze_documents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvane/errors.h"
#include "tests/analyzers/analysis_items.h"
#include "tests/support/temp_dir.h"

namespace quorvane::analyzers {
namespace {

using testing::Doc;
using testing::input;
using testing::on_disk;
using testing::TempDir;
using testing::with;

// The analysis time of every test.
AnalysisOptions at() { return {"2024-06-01T00:00:00+08:00"}; }

// The two editions differ in wording, so files holding them can be versions of each other but not
// duplicates by text.
constexpr const char* kHandbookV1 = "员工手册第一版：第一章总则，第二章劳动合同，第三章考勤";
constexpr const char* kHandbookV2 = "员工手册第二版：第一章总则，第二章劳动合同，第三章考勤与休假";

// The copy stands first in the list, so position does not make the primary: the name without the
// copy mark wins.
TEST(AnalyzeDocuments, DuplicateCopiesAndTheirPrimary) {
  TempDir dir;
  std::vector<AnalysisInput> items = {
      input(on_disk(dir, "b/员工手册 - 副本.docx", "docx bytes", kHandbookV1)),
      input(on_disk(dir, "a/员工手册.docx", "docx bytes", kHandbookV1)),
  };
  // Set on the input only, so comparing whole records below also shows that the analysis hands
  // this field through unchanged.
  items[1].record.suggested_knowledge_base = "人事制度知识库";
  const std::vector<models::FileRecord> records = analyze_documents(items, at());
  ASSERT_EQ(records.size(), 2u);

  // The expected record starts as the input's own, so a change to any field not set here fails the
  // comparison.
  models::FileRecord copy = items[0].record;
  copy.use_status = models::NOT_READY;
  copy.issues = "完全重复资料（不建议重复入库）";
  copy.priority = models::MEDIUM;
  copy.recommendation = "请与同组资料核对，本文件不建议重复放入知识库";
  copy.duplicate_group = "重复组001";
  EXPECT_EQ(records[0], copy);

  models::FileRecord primary = items[1].record;
  primary.use_status = models::NEEDS_WORK;
  primary.issues = "发现完全相同的资料（建议保留本文件）";
  primary.priority = models::MEDIUM;
  primary.recommendation = "请确认保留本文件，其余相同资料不重复入库";
  primary.duplicate_group = "重复组001";
  EXPECT_EQ(records[1], primary);
}

TEST(AnalyzeDocuments, GroupFindingsFollowTheFilesOwnFindings) {
  TempDir dir;
  const std::vector<AnalysisInput> items = {
      // Short text, duplicate of #2 by bytes, and a version of #1.
      input(with(on_disk(dir, "制度/员工手册v1.docx", "v1 bytes", kHandbookV1),
                 [](Doc& d) { d.content_length = 120; })),
      input(on_disk(dir, "制度/员工手册v2.docx", "v2 bytes", kHandbookV2)),
      input(on_disk(dir, "归档/员工手册v1.docx", "v1 bytes", kHandbookV1,
                    "2023-01-01T09:00:00+08:00")),
  };
  const std::vector<models::FileRecord> records = analyze_documents(items, at());
  // 120 characters count as short, which gives the first issue; the duplicate finding follows,
  // then the version finding.
  EXPECT_EQ(records[0].issues, "内容较短；发现完全相同的资料（建议保留本文件）；疑似存在多个版本");
  EXPECT_EQ(records[0].recommendation,
            "建议人工确认内容是否完整；请确认保留本文件，其余相同资料不重复入库；"
            "请确认当前正式有效的版本，其余版本不建议重复入库");
  EXPECT_EQ(records[0].duplicate_group, "重复组001");
  EXPECT_EQ(records[0].version_group, "版本组001");
  // The short text alone would give LOW; the group findings raise it.
  EXPECT_EQ(records[0].priority, models::MEDIUM);
  EXPECT_EQ(records[1].duplicate_group, "");
  EXPECT_EQ(records[1].version_group, "版本组001");
  EXPECT_EQ(records[1].issues, "疑似存在多个版本");
  EXPECT_EQ(records[1].use_status, models::NEEDS_WORK);
  EXPECT_EQ(records[2].duplicate_group, "重复组001");
  // This file lies in another folder, so its title does not join it to the versions.
  EXPECT_EQ(records[2].version_group, "");
  EXPECT_EQ(records[2].use_status, models::NOT_READY);
}

TEST(AnalyzeDocuments, SensitiveSummary) {
  Doc d;
  d.text = "身份证号11010519491231002X。本合同金额为100元，另附本协议金额：￥5,000。";
  const std::vector<models::FileRecord> records = analyze_documents({input(d)}, at());
  EXPECT_EQ(records[0].sensitive_risks, "身份证号码（1处）；合同金额（2处）");
  // One identity number and two amounts: the count adds up places, not kinds.
  EXPECT_EQ(records[0].sensitive_risk_count, 3);
  EXPECT_EQ(records[0].issues, "可能包含敏感信息");

  Doc plain;
  const std::vector<models::FileRecord> clean = analyze_documents({input(plain)}, at());
  EXPECT_EQ(clean[0].sensitive_risks, "");
  EXPECT_EQ(clean[0].sensitive_risk_count, 0);
  EXPECT_EQ(clean[0].use_status, models::READY);
  EXPECT_EQ(clean[0].priority, "");
  EXPECT_EQ(clean[0].issues, "");
  EXPECT_EQ(clean[0].recommendation, "");
}

// The copies of text g sit at indexes 2g and 2g + 1 and get label g + 1, so index 1997 still has
// 999 and index 1998 is the first with four digits.
TEST(AnalyzeDocuments, LabelsHaveAtLeastThreeDigits) {
  std::vector<AnalysisInput> items;
  for (int g = 0; g < 1000; ++g) {
    const std::string text = "第" + std::to_string(g) + "份重复的资料，内容足够长，可以按文本分组";
    for (int copy = 0; copy < 2; ++copy) {
      items.push_back(input(with(Doc{}, [&](Doc& d) {
        d.path = "/资料/" + std::to_string(copy) + "/报告" + std::to_string(g) + ".docx";
        d.text = text;
      })));
    }
  }
  const std::vector<models::FileRecord> records = analyze_documents(items, at());
  EXPECT_EQ(records[0].duplicate_group, "重复组001");
  EXPECT_EQ(records[1].duplicate_group, "重复组001");
  EXPECT_EQ(records[2 * 98].duplicate_group, "重复组099");
  EXPECT_EQ(records[2 * 998 + 1].duplicate_group, "重复组999");
  EXPECT_EQ(records[2 * 999].duplicate_group, "重复组1000");
}

TEST(AnalyzeDocuments, AnalysisTime) {
  Doc old;
  old.modified_at = "2020-01-01T00:00:00+08:00";
  // 1613 days, about 4.4 years, pass three years but not five; against the time in the next check
  // only 152 days have passed.
  EXPECT_EQ(analyze_documents({input(old)}, at())[0].issues, "超过3年未更新");
  EXPECT_EQ(analyze_documents({input(old)}, {"2020-06-01T00:00:00+08:00"})[0].issues, "");
  // Without a time the current time is used: 2020 is long ago by now.
  EXPECT_NE(analyze_documents({input(old)})[0].issues, "");
  EXPECT_THROW(analyze_documents({input(old)}, {"not a time"}), ValueError);
  EXPECT_TRUE(analyze_documents({}, at()).empty());
}

}  // namespace
}  // namespace quorvane::analyzers
