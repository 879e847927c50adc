// The state of a group of records, told in a short text.

#ifndef QUORVANE_PLANNER_SITUATION_H_
#define QUORVANE_PLANNER_SITUATION_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/models/file_record.h"

namespace quorvane::planner {

inline constexpr std::string_view kSituationEmpty = "暂无资料";
inline constexpr std::string_view kSituationMostlyReady = "大部分可以使用";
inline constexpr std::string_view kSituationUrgent = "需要优先整理";
inline constexpr std::string_view kSituationPartly = "部分资料需要整理";

// kSituationEmpty for no records; kSituationMostlyReady when at least 70 %
// of them have use status READY; else kSituationUrgent when at least 30 %
// have NOT_READY; else kSituationPartly.
std::string situation(std::span<const models::FileRecord* const> records);

}  // namespace quorvane::planner

#endif  // QUORVANE_PLANNER_SITUATION_H_
