// A scan judges every text through the summary made right after reading; the
// results must be those of judging the full texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "quorvane/scanner/scan_folder.h"
#include "tests/support/temp_dir.h"

namespace quorvane::scanner {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string repeated(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// use status, issues, duplicate group, version group, sensitive risks and
// their count, knowledge base.
using Judgement = std::tuple<std::string, std::string, std::string, std::string, std::string,
                             int64_t, std::string>;

std::map<std::string, Judgement> judgements(const ScanResult& result) {
  std::map<std::string, Judgement> out;
  for (const models::FileRecord& r : result.records) {
    out[r.file_name] = {r.use_status,
                        r.issues,
                        r.duplicate_group,
                        r.version_group,
                        r.sensitive_risks,
                        r.sensitive_risk_count,
                        r.suggested_knowledge_base};
  }
  return out;
}

// Every value the passes take from a text: sensitive counts, garbled
// characters, the normalised hash (a duplicate by text and a version family
// whose texts differ) and the body keywords on either side of the
// 50,000-character cut. The expected judgements are those the program gave
// when the passes still read the full texts.
TEST(ScanSummaries, JudgementsMatchThoseOfTheFullTexts) {
  TempDir dir;
  const std::string filler =
      repeated("本制度适用于公司全体员工，员工入职后需要参加培训并遵守考勤规定。", 4);
  const std::vector<std::pair<std::string, std::string>> files = {
      {"人事/敏感资料.txt",
       "联系人电话：13812345678。邮箱 hr@example.com\n身份证号 11010519491231002X\n"
       "卡号 4111111111111111\n密级：秘密\n月薪：8000元\n本合同总金额为人民币100万元\n" +
           filler},
      {"人事/乱码.txt", repeated("\uFFFD", 40) + repeated("正常文字", 10)},
      {"人事/员工手册v1.txt", "员工手册 第一版 ABC " + filler},
      {"人事/员工手册v2.txt", "员工手册 第二版 " + filler + "新增条款"},
      {"归档/手册.md", "员工手册\n第一版\nabc\n" + filler},
      {"杂项/长正文甲.txt", repeated("字", 49990) + "合同协议法务"},
      {"杂项/长正文乙.txt", repeated("字", 49995) + "合同协议法务"},
  };
  // One modification time for all, so that the duplicates' primary does not
  // depend on when each file was written.
  const auto written = fs::file_time_type::clock::now() - std::chrono::hours(24);
  const fs::path root = dir.mkdir("体检资料");
  for (const auto& [relative, text] : files) {
    fs::last_write_time(dir.write("体检资料/" + relative, text), written);
  }

  ScanOptions options;
  options.now = "2026-01-01T00:00:00+08:00";
  const ScanResult result = scan_folder(root, options);

  const std::string staff = "员工办事知识库";
  const std::map<std::string, Judgement> expected = {
      {"敏感资料.txt",
       {"整理后使用", "可能包含敏感信息", "", "",
        "手机号码（1处）；身份证号码（1处）；银行卡号码（1处）；电子邮箱（1处）；"
        "明确密级标识（1处）；个人薪酬数据（1处）；合同金额（1处）",
        7, staff}},
      {"乱码.txt", {"暂不能使用", "有效内容过少；内容主要是乱码", "", "", "", 0, staff}},
      {"员工手册v1.txt",
       {"暂不能使用", "内容较短；完全重复资料（不建议重复入库）；疑似存在多个版本", "重复组001",
        "版本组001", "", 0, staff}},
      {"员工手册v2.txt",
       {"整理后使用", "内容较短；疑似存在多个版本", "", "版本组001", "", 0, staff}},
      {"手册.md",
       {"整理后使用", "内容较短；发现完全相同的资料（建议保留本文件）", "重复组001", "", "", 0,
        staff}},
      {"长正文甲.txt", {"可直接使用", "", "", "", "", 0, "合同与法务知识库"}},
      {"长正文乙.txt", {"可直接使用", "", "", "", "", 0, "待确认资料"}},
  };
  EXPECT_EQ(judgements(result), expected);

  // Plans of equal size follow the walk, which follows the system's listing
  // order: compared here as a set.
  std::vector<std::tuple<std::string, int64_t, std::string, std::string>> plans;
  for (const models::KnowledgeBasePlan& p : result.knowledge_base_plans) {
    plans.emplace_back(p.name, p.document_count, p.current_situation, p.main_issue);
  }
  std::sort(plans.begin(), plans.end());
  EXPECT_EQ(plans, (std::vector<std::tuple<std::string, int64_t, std::string, std::string>>{
                       {"合同与法务知识库", 1, "大部分可以使用", "未发现集中问题"},
                       {staff, 5, "需要优先整理", "需要确认正式版本（2份）"},
                       {"待确认资料", 1, "需要人工确认", "未发现集中问题"},
                   }));
}

// The text that the reading gives is the one summarised, whatever reads it.
TEST(ScanSummaries, SummarisesTheTextTheReaderGives) {
  TempDir dir;
  dir.write("a.docx", "not read from disk here");
  ScanOptions options;
  options.now = "2026-01-01T00:00:00+08:00";
  options.read = [](const fs::path&) {
    parsers::ParseResult parsed;
    parsed.status = models::DIRECT;
    parsed.content_length = 300;
    parsed.text = "合同 协议 法务 电话 13812345678";
    return parsed;
  };
  const ScanResult result = scan_folder(dir.path(), options);
  ASSERT_EQ(result.records.size(), 1u);
  EXPECT_EQ(result.records[0].sensitive_risks, "手机号码（1处）");
  EXPECT_EQ(result.records[0].suggested_knowledge_base, "合同与法务知识库");
}

}  // namespace
}  // namespace quorvane::scanner
