/*
 * Pins down how category keywords are found in text: normalisation first, then the test for one
 * keyword, then the weighted score, then the set that looks for many keywords in one pass. The
 * first three are checked against tables of literal expectations. The last has no table: it takes
 * contains_normal_keyword as the reference and compares answers on random texts, so a change to
 * the matching rule shows up in the tables, while a slip in the one-pass search shows up in the
 * comparison.
 */
#include "quorvane/planner/keyword_match.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/planner/keyword_set.h"
#include "quorvane/planner/knowledge_category.h"

namespace quorvane::planner {
namespace {

TEST(NormalizeTest, AppliesNfkcThenFullCaseFolding) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"ＩＴ部门", "it部门"},                     // full-width letters become ASCII
      {"Straße", "strasse"},                      // full folding, not simple lower-casing
      {"VPN", "vpn"},           {"ﬁle", "file"},  // compatibility ligature
      {"２０２４年", "2024年"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize(c.text), c.expected) << c.text;
}

TEST(ContainsKeywordTest, StandAloneAsciiKeywordsAndPlainSubstrings) {
  struct Case {
    std::string_view text;
    std::string_view keyword;
    bool expected;
  };
  // An ASCII keyword counts only where neither neighbour is an ASCII letter or digit. An
  // underscore, a hyphen, a space, the ends of the text and non-ASCII letters all let it stand, so
  // IT_运维 matches while IT2024 and 2024IT do not.
  const Case cases[] = {
      {"IT部门", "IT", true},
      {"IT_运维", "IT", true},
      {"it-ops", "IT", true},
      {"公司 IT 系统", "IT", true},
      {"ＩＴ部门", "IT", true},  // full-width text
      {"IT部门", "ＩＴ", true},  // full-width keyword
      {"éit", "IT", true},       // a non-ASCII letter is a valid neighbour
      {"ITEM", "IT", false},
      {"edit", "IT", false},
      {"IT2024", "IT", false},
      {"2024IT", "IT", false},
      {"Git使用说明", "IT", false},
      {"edit IT", "IT", true},  // a later occurrence stands on its own
      {"APIs", "API", false},
      {"API接口", "API", true},
      {"myvpn", "VPN", false},
      {"Vpn配置", "VPN", true},
      {"销售话术", "销售", true},  // other keywords count anywhere
      {"信息系统", "系统", true},
      {"销售", "销售话术", false},
      {"", "IT", false},
      {"", "销售", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contains_keyword(c.text, c.keyword), c.expected) << c.text << " / " << c.keyword;
  }
}

TEST(KeywordScoreTest, CountsEachDistinctKeywordOnce) {
  const std::array<std::string_view, 2> it_twice = {"IT", "IT"};
  struct Case {
    std::string_view text;
    std::span<const std::string_view> keywords;
    int weight;
    int expected;
  };
  // A score is the weight times the number of distinct keywords found. 销售话术 holds two at weight 5,
  // giving 10; three times 客户 is still one, and a list naming IT twice at weight 8 gives 8, not
  // 16.
  const Case cases[] = {
      {"销售话术", category_keywords::kSales, 5, 10},  // "销售话术" and "销售"
      {"客户客户客户", category_keywords::kSales, 1, 1},
      {"客户报价产品", category_keywords::kSales, 1, 2},
      {"IT", it_twice, 8, 8},
      {"", category_keywords::kSales, 20, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyword_score(c.text, c.keywords, c.weight), c.expected) << c.text;
  }
}

// The one-pass set must agree with the keyword test on every keyword, also
// where keywords overlap, nest, or stand next to ASCII letters and digits.
TEST(KeywordSetTest, AgreesWithContainsKeywordOnRandomTexts) {
  std::vector<std::string> keywords;
  for (const KnowledgeCategory& category : CATEGORIES) {
    for (std::string_view keyword : category.keywords) keywords.push_back(normalize(keyword));
  }
  // These overlap one another and the category keywords: aaa holds both a and aa, and 售话 straddles
  // 销售 and 话术 in 销售话术.
  for (const char* extra : {"aa", "aaa", "itit", "a", "话术", "售话"}) keywords.emplace_back(extra);
  const KeywordSet set(keywords);
  // find_in answers by keyword position, so found[k] below is only meaningful if the set kept one
  // slot per entry.
  ASSERT_EQ(set.size(), keywords.size());

  const std::vector<std::string> pieces = {"it",     "i",    "t",    "a",    "aa",   "1",    "_",
                                           " ",      "e",    "m",    "api",  "vpn",  "hr",   "销",
                                           "售",     "话术", "财经", "共享", "系统", "信息", "客户",
                                           "经销商", "合",   "同",   "é",    "ＩＴ"};
  // A fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> count(0, 12);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = count(random); n > 0; --n) text += pieces[piece(random)];
    const std::string normal_text = normalize(text);
    const std::vector<bool> found = set.find_in(normal_text);
    for (size_t k = 0; k < keywords.size(); ++k) {
      ASSERT_EQ(found[k], contains_normal_keyword(normal_text, keywords[k]))
          << "text " << normal_text << ", keyword " << keywords[k];
    }
  }
}

}  // namespace
}  // namespace quorvane::planner
