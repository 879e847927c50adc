// The text collector every reader gathers its text with.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/parsers/text_collector.h"

namespace quorvane::parsers {
namespace {

TEST(NormalizeText, StripsDropsAndJoins) {
  EXPECT_EQ(normalize_text({" a ", "\u3000", "", "b\n c\t", "\u00a0d"}), "a\nb\n c\nd");
  EXPECT_EQ(normalize_text({}), "");
}

TEST(TextCollector, MatchesNormalizeTextAcrossBatches) {
  std::vector<std::string> all;
  TextCollector parts;
  for (int i = 0; i < 10'000; ++i) {
    std::string part = i % 3 == 0 ? "  \t " : " 第" + std::to_string(i) + "项\n";
    if (i % 1000 == 999) part = "\u3000a  b\u3000";
    all.push_back(part);
    parts.add(part);
  }
  EXPECT_EQ(parts.finish(), normalize_text(all));
  TextCollector empty;
  empty.add("   ");
  EXPECT_EQ(empty.finish(), "");
}

TEST(TextCollector, RefusesPartsPastItsLimit) {
  // Counted as added, white space included, so a flood of blank parts is
  // refused too.
  TextCollector parts(10);
  parts.add("12345");
  parts.add("     ");
  EXPECT_THROW(parts.add("6"), TextLimitError);
}

}  // namespace
}  // namespace quorvane::parsers
