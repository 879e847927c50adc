/*
 * Checks the status text chosen from the shares of ready and not-ready records in a group. Each
 * row's three counts become records with the matching status, passed as pointers. The expected
 * order is an empty group first, then ready at 0.7 or more, then not ready at 0.3 or more, and
 * otherwise the middle text.
 */
#include "quorvane/planner/situation.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "quorvane/models/vocabulary.h"
#include "tests/planner/planner_inputs.h"

namespace quorvane::planner {
namespace {

using testing::views;

TEST(SituationTest, SharesOfReadyAndNotReadyFiles) {
  struct Case {
    int ready;
    int needs_work;
    int not_ready;
    std::string_view expected;
  };
  const Case cases[] = {
      {0, 0, 0, "暂无资料"},         {10, 0, 0, "大部分可以使用"},
      {7, 3, 0, "大部分可以使用"},  // 0.7 is enough
      {7, 0, 3, "大部分可以使用"},  // readiness is tested first
      {6, 1, 3, "需要优先整理"},    // 0.3 is enough
      {0, 0, 1, "需要优先整理"},     {6, 2, 2, "部分资料需要整理"},
      {6, 4, 0, "部分资料需要整理"}, {2, 1, 0, "部分资料需要整理"},  // 2/3 is below 0.7
  };
  for (const Case& c : cases) {
    std::vector<models::FileRecord> records;
    auto add = [&records](int n, const char* status) {
      for (int i = 0; i < n; ++i) {
        models::FileRecord record;
        record.use_status = status;
        records.push_back(record);
      }
    };
    add(c.ready, models::READY);
    add(c.needs_work, models::NEEDS_WORK);
    add(c.not_ready, models::NOT_READY);
    EXPECT_EQ(situation(views(records)), c.expected)
        << c.ready << "/" << c.needs_work << "/" << c.not_ready;
  }

  // Records not yet judged count as neither ready nor not ready.
  std::vector<models::FileRecord> unjudged(4);
  // Zero of 4 ready and zero of 4 not ready miss both limits, so the middle text remains.
  EXPECT_EQ(situation(views(unjudged)), "部分资料需要整理");
}

}  // namespace
}  // namespace quorvane::planner
