/*
 * Counts the READY and NOT_READY records of a group and picks a fixed text by their shares.
 */
#include "quorvane/planner/situation.h"

#include <cstdint>

#include "quorvane/models/vocabulary.h"

namespace quorvane::planner {

std::string situation(std::span<const models::FileRecord* const> records) {
  // With n at 0 the first comparison below would hold.
  if (records.empty()) return std::string(kSituationEmpty);
  const int64_t n = static_cast<int64_t>(records.size());
  int64_t ready = 0;
  int64_t not_ready = 0;
  for (const models::FileRecord* record : records) {
    if (record->use_status == models::READY) ++ready;
    if (record->use_status == models::NOT_READY) ++not_ready;
  }
  // Exact comparisons of ready / n >= 0.7 and not_ready / n >= 0.3.
  if (ready * 10 >= n * 7) return std::string(kSituationMostlyReady);
  // Reached with too few ready: 1 of 3 not ready gives 10 >= 9.
  if (not_ready * 10 >= n * 3) return std::string(kSituationUrgent);
  return std::string(kSituationPartly);
}

}  // namespace quorvane::planner
