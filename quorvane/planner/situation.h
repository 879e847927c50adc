// The state of a group of records, told in a short text.

#ifndef QUORVANE_PLANNER_SITUATION_H_
#define QUORVANE_PLANNER_SITUATION_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/models/file_record.h"

namespace quorvane::planner {

inline constexpr std::string_view SITUATION_EMPTY = "暂无资料";
inline constexpr std::string_view SITUATION_MOSTLY_READY = "大部分可以使用";
inline constexpr std::string_view SITUATION_URGENT = "需要优先整理";
inline constexpr std::string_view SITUATION_PARTLY = "部分资料需要整理";

// SITUATION_EMPTY for no records; SITUATION_MOSTLY_READY when at least 70 %
// of them have use status READY; else SITUATION_URGENT when at least 30 %
// have NOT_READY; else SITUATION_PARTLY.
std::string situation(std::span<const models::FileRecord* const> records);

}  // namespace quorvane::planner

#endif  // QUORVANE_PLANNER_SITUATION_H_
