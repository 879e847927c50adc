// The planning pass: assigns every file to one proposed knowledge base.

#ifndef QUORVANE_PLANNER_PLAN_KNOWLEDGE_BASES_H_
#define QUORVANE_PLANNER_PLAN_KNOWLEDGE_BASES_H_

#include <vector>

#include "quorvane/analyzers/analysis_input.h"
#include "quorvane/models/knowledge_base_plan.h"

namespace quorvane {

struct PlanningResult {
  std::vector<FileRecord> records;  // one per input, in input order
  std::vector<KnowledgeBasePlan> plans;
};

// `records` are the analysed records, one per input in input order.
PlanningResult plan_knowledge_bases(const std::vector<AnalysisInput>& inputs,
                                    const std::vector<FileRecord>& records);

}  // namespace quorvane

#endif  // QUORVANE_PLANNER_PLAN_KNOWLEDGE_BASES_H_
