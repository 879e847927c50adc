/*
 * Pins the exact text of sizes, percentages and counts as the report prints them. Each table lists
 * inputs beside the expected string, and a loop streams the input into the failure message so that
 * the broken row can be identified.
 */
#include "quorvane/report/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorvane::report {
namespace {

// Below 1024 bytes the number is whole and grouped by thousands; from KB upwards it has one
// decimal and no grouping, as in 3072.0 TB.
TEST(FormatSize, UnitBoundariesAndRounding) {
  constexpr int64_t kKb = 1024;
  constexpr int64_t MB = kKb * 1024;
  constexpr int64_t kGb = MB * 1024;
  constexpr int64_t kTb = kGb * 1024;
  struct Case {
    int64_t bytes;
    const char* expected;
  } cases[] = {
      {0, "0 B"},
      {1000, "1,000 B"},
      {1023, "1,023 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1048575, "1024.0 KB"},  // the unit is chosen before rounding
      {MB, "1.0 MB"},
      {5 * MB + MB / 4, "5.2 MB"},  // 5.25 is exact in binary; rounds to even
      {kGb, "1.0 GB"},
      {kTb, "1.0 TB"},
      {1024 * kTb, "1024.0 TB"},  // no unit beyond TB
      {3 * 1024 * kTb, "3072.0 TB"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_size(c.bytes), c.expected) << c.bytes;
}

// A total of zero gives 0% whatever the count is, so callers with an empty scan need no check of
// their own.
TEST(Percent, RoundsHalvesToEven) {
  struct Case {
    int64_t count;
    int64_t total;
    const char* expected;
  } cases[] = {
      {1, 8, "12%"},      // 12.5
      {3, 8, "38%"},      // 37.5
      {1, 200, "0%"},     // 0.5
      {101, 200, "50%"},  // 50.5
      {3, 200, "2%"},     // 1.5
      {1, 3, "33%"},     {2, 3, "67%"}, {7, 7, "100%"}, {0, 0, "0%"}, {5, 0, "0%"}, {0, 9, "0%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent(c.count, c.total), c.expected) << c.count << "/" << c.total;
  }
}

TEST(CountText, GroupsThousands) {
  EXPECT_EQ(count_text(0), "0");
  EXPECT_EQ(count_text(999), "999");
  EXPECT_EQ(count_text(2000), "2,000");
  EXPECT_EQ(count_text(1234567), "1,234,567");
}

}  // namespace
}  // namespace quorvane::report
