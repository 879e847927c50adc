#include "quorvane/analyzers/analyze_documents.h"

namespace quorvane {

std::vector<FileRecord> analyze_documents(const std::vector<AnalysisInput>& inputs,
                                          const AnalysisOptions& /*options*/) {
  std::vector<FileRecord> records;
  records.reserve(inputs.size());
  for (const AnalysisInput& input : inputs) records.push_back(input.record);
  return records;
}

}  // namespace quorvane
