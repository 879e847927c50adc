#include "quorvane/planner/plan_knowledge_bases.h"

namespace quorvane {

PlanningResult plan_knowledge_bases(const std::vector<AnalysisInput>& /*inputs*/,
                                    const std::vector<FileRecord>& records) {
  return PlanningResult{records, {}};
}

}  // namespace quorvane
