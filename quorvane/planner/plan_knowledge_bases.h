// The planning pass: assigns every file to one proposed knowledge base.

#ifndef QUORVANE_PLANNER_PLAN_KNOWLEDGE_BASES_H_
#define QUORVANE_PLANNER_PLAN_KNOWLEDGE_BASES_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "quorvane/analyzers/analysis_input.h"
#include "quorvane/models/knowledge_base_plan.h"

namespace quorvane::planner {

// The most knowledge bases proposed besides the pending group.
inline constexpr size_t MAX_KNOWLEDGE_BASES = 6;

// The texts of the pending group's plan.
inline constexpr std::string_view kPendingDescription =
    "暂时无法明确归类，需要结合实际用途人工确认";
inline constexpr std::string_view kPendingSituation = "需要人工确认";

struct PlanningResult {
  std::vector<models::FileRecord> records;  // one per input, in input order
  std::vector<models::KnowledgeBasePlan> plans;
};

// `records` are the analysed records, one per input in input order.
//
// Chooses each file's category (choose_category, then specialize_category);
// when at least 10 files are placed and one name holds at least 80 % of them,
// names with at most max(1, 3 % of them) files fold into it; then only the
// MAX_KNOWLEDGE_BASES largest names are kept (ties: earlier first file) and
// the other files become PENDING. Returns copies of `records` with only
// suggested_knowledge_base replaced, and one plan per final name, pending
// group included, ordered by file count and then by first occurrence.
// `records` is taken by value: a caller done with its list moves it in and
// the records are not copied.
//
// Throws ValueError when the two lists differ in length.
PlanningResult plan_knowledge_bases(const std::vector<analyzers::AnalysisInput>& inputs,
                                    std::vector<models::FileRecord> records);

}  // namespace quorvane::planner

#endif  // QUORVANE_PLANNER_PLAN_KNOWLEDGE_BASES_H_
