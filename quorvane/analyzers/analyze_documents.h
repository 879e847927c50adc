// The analysis pass: judges every file that was read.

#ifndef QUORVANE_ANALYZERS_ANALYZE_DOCUMENTS_H_
#define QUORVANE_ANALYZERS_ANALYZE_DOCUMENTS_H_

#include <string>
#include <vector>

#include "quorvane/analyzers/analysis_input.h"
#include "quorvane/analyzers/duplicate_groups.h"

namespace quorvane::analyzers {

struct AnalysisOptions {
  // The analysis time as ISO-8601; empty means the current time.
  std::string now;
  // Hashes the bytes of a file whose byte_digest is not given, for the
  // duplicate search (see find_duplicate_groups).
  ByteHasher hash_bytes = binary_hash;
};

// Returns one record per input, in input order, with use status, issues,
// priority, recommendation, group labels and sensitive-risk fields set. Texts
// are judged through each input's summary.
std::vector<models::FileRecord> analyze_documents(const std::vector<AnalysisInput>& inputs,
                                                  const AnalysisOptions& options = {});

}  // namespace quorvane::analyzers

#endif  // QUORVANE_ANALYZERS_ANALYZE_DOCUMENTS_H_
