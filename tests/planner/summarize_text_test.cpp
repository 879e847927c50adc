/*
 * Checks that a TextSummary can stand in for the text it was made from. The first test compares
 * the summary values with the functions that read the full text. The second runs analysis and
 * planning twice, once with the texts present and once with them cleared, and requires equal
 * records and plans. The samples hold contact data, damaged characters, malformed UTF-8 and a body
 * longer than the scan limit, so both tests reach cases where a summary could differ.
 */
#include "quorvane/planner/summarize_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "quorvane/analyzers/analyze_documents.h"
#include "quorvane/analyzers/content_hashes.h"
#include "quorvane/planner/category_scoring.h"
#include "quorvane/planner/keyword_match.h"
#include "quorvane/planner/knowledge_category.h"
#include "quorvane/planner/plan_knowledge_bases.h"
#include "quorvane/text/unicode.h"
#include "tests/planner/planner_inputs.h"

namespace quorvane::planner {
namespace {

using testing::file_input;

std::string repeated(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

const std::string kFiller = "本制度适用于公司全体员工，员工入职后需要参加培训并遵守考勤规定。";

// Texts that give every summary value something to find.
std::vector<std::string> sample_texts() {
  // In the long sample 49,998 characters plus 合同 fill the 50,000 exactly, so 协议法务 lies past the
  // cut and must not be counted.
  return {
      "",
      " \n\t\u3000",
      "员工手册 第一章 总则 考勤 培训",
      "联系人电话：13812345678。邮箱 hr@example.com, boss@example.cn\n"
      "身份证号 11010519491231002X\n卡号 4111111111111111\n密级：秘密\n  机密★ \n"
      "月薪：8000元\n本合同总金额为人民币100万元\n" +
          kFiller,
      repeated("\uFFFD", 5) + "正常文字\x01\x7f" + kFiller,
      // Malformed UTF-8 is read with U+FFFD in place of each bad byte.
      "a\xff\xfe 13812345678 合同",
      // Keywords on both sides of the 50,000-character cut of the body.
      repeated("字", 49998) + "合同协议法务",
      "ＩＴ ＶＰＮ ITEM edit API 服务器 股票",
  };
}

// The summary holds what the functions over the full text give.
TEST(SummarizeText, AgreesWithTheFullTextFunctions) {
  for (const std::string& text : sample_texts()) {
    parsers::ParseResult parsed;
    parsed.text = text;
    const analyzers::TextSummary summary = summarize_text(parsed);
    // Only labels a failure; the 40 is in bytes, so the label may end inside a character.
    const std::string shown = text.substr(0, 40);
    EXPECT_EQ(analyzers::garbled_ratio(summary.garbled), analyzers::garbled_ratio(text)) << shown;
    EXPECT_EQ(analyzers::risks_from_counts(summary.sensitive_counts),
              analyzers::detect_sensitive_risks(text))
        << shown;
    EXPECT_EQ(summary.normalized_text_hash.hex(), analyzers::normalized_text_hash(text)) << shown;
    // substr counts bytes while the limit counts characters, and 字 takes three bytes in UTF-8, so
    // the limit is first turned into a byte offset.
    const std::string_view body_start =
        std::string_view(text).substr(0, text::byte_offset(text, kBodyScanLength));
    for (size_t c = 0; c < CATEGORIES.size(); ++c) {
      // Weight 1 turns the score into the plain number of distinct keywords, which is what the
      // summary stores.
      EXPECT_EQ(summary.body_keyword_counts[c],
                keyword_score(body_start, CATEGORIES[c].keywords, 1))
          << shown << " / " << CATEGORIES[c].name;
    }
  }
}

// Both passes give the same results once the texts are dropped, as the
// scanner drops them: they read a text only through its summary.
TEST(SummarizeText, PassesNeedNoTextBesideTheSummary) {
  std::vector<analyzers::AnalysisInput> inputs;
  int n = 0;
  for (const std::string& text : sample_texts()) {
    // The same text under two folders gives the analysis duplicates to group.
    for (const char* folder : {"人事", "归档"}) {
      analyzers::AnalysisInput item =
          file_input("资料", std::string(folder) + "/文件" + std::to_string(n++) + "v1.txt", text);
      item.record.modified_at = "2024-01-01T09:00:00+08:00";
      item.parsed.status = item.record.parse_status = models::DIRECT;
      // The length is stored in both places while the text is there, as it could not be counted
      // once the text is cleared.
      item.parsed.content_length = item.record.content_length =
          text::count_content_characters(text);
      inputs.push_back(std::move(item));
    }
  }
  const analyzers::AnalysisOptions options{"2026-01-01T00:00:00+08:00"};
  const std::vector<models::FileRecord> analysed = analyzers::analyze_documents(inputs, options);
  const PlanningResult planned = plan_knowledge_bases(inputs, analysed);
  // The texts did decide something: risks, garbled text, duplicates, places.
  bool risks = false, garbled = false, duplicates = false, placed = false;
  for (const models::FileRecord& r : planned.records) {
    risks = risks || r.sensitive_risk_count > 0;
    garbled = garbled || r.issues.find("乱码") != std::string::npos;
    duplicates = duplicates || !r.duplicate_group.empty();
    placed = placed || r.suggested_knowledge_base != models::PENDING;
  }
  // Without this, the comparisons below could pass on inputs where the texts never mattered.
  EXPECT_TRUE(risks && garbled && duplicates && placed);

  std::vector<analyzers::AnalysisInput> without_texts = inputs;
  // Only the text goes; the summary that file_input made from it stays in the copy.
  for (analyzers::AnalysisInput& item : without_texts) item.parsed.text.clear();
  const std::vector<models::FileRecord> analysed_again =
      analyzers::analyze_documents(without_texts, options);
  EXPECT_EQ(analysed_again, analysed);
  const PlanningResult planned_again = plan_knowledge_bases(without_texts, analysed_again);
  EXPECT_EQ(planned_again.records, planned.records);
  EXPECT_EQ(planned_again.plans, planned.plans);
}

}  // namespace
}  // namespace quorvane::planner
