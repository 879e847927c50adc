/*
 * Checks how the folders, the name and the body text of a file lead to its knowledge-base
 * category. Each input is made by file_input from a scanned folder, a relative path and sometimes
 * a body. source_scores rates the categories, choose_category picks one or leaves the file
 * pending, and specialize_category may then narrow the sales category by the theme folder.
 * Expected scores are written as plain totals, so a changed weight or keyword shows up as a
 * changed row. The tests share only constants and helpers, no state.
 */
#include "quorvane/planner/category_scoring.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/models/vocabulary.h"
#include "quorvane/planner/knowledge_category.h"
#include "quorvane/planner/path_parts.h"
#include "tests/planner/planner_inputs.h"

namespace quorvane::planner {
namespace {

using testing::file_input;

// These are compared as text with the names in CATEGORIES, so a name changed there has to be
// changed here too.
constexpr std::string_view kIt = "IT系统与运维知识库";
constexpr std::string_view kSales = "销售与客户服务知识库";
constexpr std::string_view kProduct = "产品与解决方案知识库";
constexpr std::string_view kPolicy = "公司制度与管理知识库";
constexpr std::string_view kMarkets = "财经与金融知识库";
constexpr std::string_view kFinance = "财务与经营知识库";
constexpr std::string_view kLegal = "合同与法务知识库";

// The non-zero scores of `item`, by category name.
std::map<std::string, int> nonzero_scores(const analyzers::AnalysisInput& item) {
  std::map<std::string, int> scores;
  for (const auto& [name, score] : source_scores(item)) {
    // Leaving out zeros keeps the expected maps short, and a category that scores unexpectedly
    // still makes the comparison fail.
    if (score != 0) scores[name] = score;
  }
  return scores;
}

// A file under a scanned folder, and the folder text expected for it.
struct FolderCase {
  std::string_view root;
  std::string_view relative;
  std::string_view expected;
};

using FolderText = std::string (*)(const analyzers::AnalysisInput&,
                                   const std::vector<std::string>&);

// Checks `folder_text` (root_folder_name or theme_anchor_text) on each case.
void expect_folder_texts(FolderText folder_text, std::span<const FolderCase> cases) {
  for (const FolderCase& c : cases) {
    const analyzers::AnalysisInput item = file_input(c.root, c.relative);
    // The parts are split from the path stored in the item, so the function gets an item and parts
    // that belong together.
    EXPECT_EQ(folder_text(item, split_relative_path(item.record.relative_path)), c.expected)
        << c.root << " / " << c.relative;
  }
}

// The count is of pieces, not bytes: 49,998 times a three-byte character is 149,994 bytes.
std::string repeated(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(CategoryScoringTest, WorkedExample) {
  const analyzers::AnalysisInput item =
      file_input("销售中心", "报价/2024客户报价单.docx", "本单列明客户的报价，以及产品清单。");
  const CategoryScores scores = source_scores(item);
  // The loop below indexes both lists with one counter, so their lengths must agree first. It also
  // fixes the order of the scores to that of CATEGORIES.
  ASSERT_EQ(scores.size(), CATEGORIES.size());
  for (size_t c = 0; c < CATEGORIES.size(); ++c) {
    EXPECT_EQ(scores[c].first, CATEGORIES[c].name);
    // With the weights seen in ScoresAndChoice, the 40 for sales is 20 for the theme folder, 8 for
    // the folder 报价, 10 for 客户 and 报价 in the name, and 2 for the same words in the body. The 1 for
    // products comes from 产品 in the body.
    const int expected = CATEGORIES[c].name == kSales ? 40 : CATEGORIES[c].name == kProduct ? 1 : 0;
    EXPECT_EQ(scores[c].second, expected) << scores[c].first;
  }
  EXPECT_EQ(choose_category(item), kSales);
  EXPECT_EQ(specialize_category(item, kSales), kSales);
}

TEST(CategoryScoringTest, ScannedFolderName) {
  // The number of path parts tells how many levels to climb from the file: a/b/c.docx has three,
  // which leads to 销售中心. Only that folder's own name is returned, without the folders above it.
  const FolderCase cases[] = {
      {"销售中心", "报价/2024客户报价单.docx", "销售中心"},
      {"销售中心", "报价单.docx", "销售中心"},
      {"上级/销售中心", "a/b/c.docx", "销售中心"},
      {"", "报价单.docx", "data"},
  };
  expect_folder_texts(root_folder_name, cases);

  // A file at the root of the file system has no scanned-folder name, and a
  // relative path deeper than the full path has no such ancestor.
  analyzers::AnalysisInput top;
  top.path = platform::utf8_to_path("/报价单.docx");
  EXPECT_EQ(root_folder_name(top, {"报价单.docx"}), "");
  EXPECT_EQ(root_folder_name(top, {"a", "b", "报价单.docx"}), "");
}

TEST(CategoryScoringTest, ThemeFolder) {
  // The file's depth below the first-level folder makes no difference, and an empty theme means
  // that no folder qualifies, not that the generic name is used instead.
  const FolderCase cases[] = {
      // A telling scanned folder is the theme of every file in it.
      {"销售中心", "报价/2024客户报价单.docx", "销售中心"},
      {"销售中心", "a.docx", "销售中心"},
      // Under a generic scanned folder, the first-level folder is the theme,
      // even when it is generic itself; files at the top have none.
      {"资料", "IT/Git使用说明.md", "IT"},
      {"资料", "IT/深层/a.md", "IT"},
      {"共享资料", "文档/会议纪要.docx", "文档"},
      {"资料", "财经周报.docx", ""},
      {"测试用知识库", "合同/a.docx", "合同"},
  };
  expect_folder_texts(theme_anchor_text, cases);
}

TEST(CategoryScoringTest, ScoresAndChoice) {
  struct Case {
    std::string_view label;
    analyzers::AnalysisInput item;
    std::map<std::string, int> scores;  // the non-zero ones
    std::string_view choice;
  };
  const std::string many_legal = "合同 协议 法务 法律 合规 风险 诉讼 知识产权";
  // A category that leads alone needs at least 3 points, so two body keywords stay pending. Tied
  // leaders need at least 8, and then the first name in code-point order wins, whatever the order
  // of CATEGORIES. The theme gives 20, the folder text 8, each keyword in the name 5 and each
  // distinct keyword in the body 1, up to 5. The tie at 7 is thus 5 from the name plus 2 from the
  // body on both sides.
  const Case cases[] = {
      {"generic root, file at the top: tie below 8",
       file_input("资料", "财经周报.docx"),
       {{std::string(kMarkets), 5}, {std::string(kFinance), 5}},
       models::PENDING},
      {"tie at 20 goes to the first name in code-point order",
       file_input("财经", "季度/周报.docx"),
       {{std::string(kMarkets), 20}, {std::string(kFinance), 20}},
       kFinance},
      {"theme and folder text; Git holds no stand-alone IT",
       file_input("资料", "IT/Git使用说明.md"),
       {{std::string(kIt), 28}, {std::string(kProduct), 5}},
       kIt},
      {"full-width IT folder", file_input("资料", "ＩＴ/a.md"), {{std::string(kIt), 28}}, kIt},
      {"ITEM is not IT", file_input("资料", "ITEM/edit.md"), {}, models::PENDING},
      {"generic first-level folder is the theme, left out of the folder text",
       file_input("共享资料", "文档/会议纪要.docx"),
       {{std::string(kPolicy), 5}},
       kPolicy},
      {"generic folders deeper down are left out of the folder text",
       file_input("项目甲", "资料/报价/清单.docx"),
       {{std::string(kSales), 8}},
       kSales},
      {"folders above the scanned folder do not count",
       file_input("合同/项目甲", "清单.docx"),
       {},
       models::PENDING},
      {"three body keywords",
       file_input("资料", "a.txt", "合同、协议和法务"),
       {{std::string(kLegal), 3}},
       kLegal},
      {"two body keywords",
       file_input("资料", "a.txt", "合同和协议"),
       {{std::string(kLegal), 2}},
       models::PENDING},
      {"body capped at 5",
       file_input("资料", "a.txt", many_legal),
       {{std::string(kLegal), 5}},
       kLegal},
      {"nested keywords in a name",
       file_input("资料", "销售话术.docx"),
       {{std::string(kSales), 10}},
       kSales},
      {"a repeated keyword counts once",
       file_input("资料", "a.txt", "合同合同合同合同"),
       {{std::string(kLegal), 1}},
       models::PENDING},
      {"tie at 8 decided by name",
       file_input("项目甲", "合同会议/a.docx"),
       {{std::string(kPolicy), 8}, {std::string(kLegal), 8}},
       kPolicy},
      {"tie at 7 stays pending",
       file_input("项目甲", "合同会议.docx", "协议 公文 法务 印章"),
       {{std::string(kPolicy), 7}, {std::string(kLegal), 7}},
       models::PENDING},
      {"no texts at all", file_input("资料", "a"), {}, models::PENDING},
  };
  for (const Case& c : cases) {
    // Scores and choice are checked apart, so a failure shows whether the rating or the selection
    // went wrong.
    EXPECT_EQ(nonzero_scores(c.item), c.scores) << c.label;
    EXPECT_EQ(choose_category(c.item), c.choice) << c.label;
  }
}

TEST(CategoryScoringTest, OnlyTheFirst50000CodePointsOfTheBodyCount) {
  // "合同" at code points 49,998-49,999 counts; one later it is cut in half.
  const analyzers::AnalysisInput inside =
      file_input("资料", "a.txt", repeated("字", 49998) + "合同");
  const analyzers::AnalysisInput cut = file_input("资料", "a.txt", repeated("字", 49999) + "合同");
  // A limit counted in bytes would end after about 16,666 of these characters and miss the keyword
  // here too, so this line proves that code points are counted.
  EXPECT_EQ(nonzero_scores(inside), (std::map<std::string, int>{{std::string(kLegal), 1}}));
  EXPECT_EQ(nonzero_scores(cut), (std::map<std::string, int>{}));
}

TEST(CategoryScoringTest, Specialization) {
  struct Case {
    analyzers::AnalysisInput item;
    std::string_view name;
    std::string_view expected;
  };
  // Dealer wins when the theme folder names both a dealer and a store assistant. A dealer folder
  // below a telling scanned folder, or below another first-level folder, is not the theme and
  // changes nothing, even when the file name and body repeat the word.
  const Case cases[] = {
      {file_input("华东经销商服务", "a.docx"), kSales, kDealerCategory},
      {file_input("门店销售助手资料", "a.docx"), kSales, kStoreAssistantCategory},
      {file_input("经销商销售助手", "a.docx"), kSales, kDealerCategory},
      {file_input("资料", "经销商/a.docx"), kSales, kDealerCategory},
      // Only the theme folder decides.
      {file_input("销售中心", "经销商/经销商政策.docx", "经销商"), kSales, kSales},
      {file_input("资料", "客户/经销商/a.docx"), kSales, kSales},
      // Other names pass unchanged.
      {file_input("华东经销商服务", "a.docx"), kIt, kIt},
      {file_input("华东经销商服务", "a.docx"), models::PENDING, models::PENDING},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(specialize_category(c.item, c.name), c.expected) << c.item.record.relative_path;
  }

  // A file under a dealer folder scores for sales through the keyword
  // "经销商" and then narrows.
  const analyzers::AnalysisInput dealer = file_input("华东经销商服务", "a.docx");
  // The choice has to come first, since narrowing applies only to the sales category and would
  // pass a pending file through unchanged.
  EXPECT_EQ(specialize_category(dealer, choose_category(dealer)), kDealerCategory);
}

}  // namespace
}  // namespace quorvane::planner
