/*
 * Checks the conversion between civil dates and day counts from 1970-01-01 in both directions,
 * then the texts made from one moment in local time and the upper limit on the year. The
 * local-time tests share a fixture that sets TZ for the whole process and puts the old state back
 * afterwards.
 */
#include "quorvane/calendar/civil.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "quorvane/errors.h"

namespace quorvane::calendar {
namespace {

TEST(Civil, DayCountsRoundTrip) {
  const struct {
    int64_t y, m, d, days;
  } cases[] = {
      {1970, 1, 1, 0},        {1969, 12, 31, -1},      {2000, 2, 29, 11016},
      {1899, 12, 31, -25568}, {9999, 12, 31, 2932896}, {1, 1, 1, -719162},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(days_from_civil(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
    int64_t y = 0, m = 0, d = 0;
    civil_from_days(c.days, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.days;
  }
}

// Runs the test body with the local time zone set to `zone`.
class InZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("TZ");
    had_zone_ = old != nullptr;
    // Copied into a string, since the setenv below may invalidate what getenv returned.
    if (had_zone_) old_zone_ = old;
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
  }
  void TearDown() override {
    if (had_zone_) {
      setenv("TZ", old_zone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  bool had_zone_ = false;
  std::string old_zone_;
};

TEST_F(InZone, LocalTextsOfOneMoment) {
  const int64_t moment = 1709618829;  // 2024-03-05T06:07:09Z
  EXPECT_EQ(iso_local_text(moment), "2024-03-05T14:07:09+08:00");
  EXPECT_EQ(chinese_date_text(moment), "2024年03月05日");
  EXPECT_EQ(stamp_text(moment), "20240305_140709");
}

TEST_F(InZone, YearsBeyond9999AreRefused) {
  EXPECT_THROW(local_time_checked(253402300800), ValueError);  // 10000-01-01T00:00:00Z
  // The limit is on the local year: this moment is 9999-12-31T15:59:59Z, which is 23:59:59 in
  // Shanghai, so one second later the year there is already 10000.
  EXPECT_EQ(local_time_checked(253402271999).year, 9999);
}

}  // namespace
}  // namespace quorvane::calendar
