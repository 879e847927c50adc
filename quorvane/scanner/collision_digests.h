// The digests the duplicate search needs of files the reading did not read:
// files of kinds that are only listed, whose size another file shares. On a
// network share each of them is an open and a read, so they are fetched as
// deep as the reading fetches, with the same time budget.

#ifndef QUORVANE_SCANNER_COLLISION_DIGESTS_H_
#define QUORVANE_SCANNER_COLLISION_DIGESTS_H_

#include <filesystem>
#include <memory>
#include <unordered_set>
#include <vector>

#include "quorvane/analyzers/analysis_input.h"
#include "quorvane/platform/stuck_calls.h"
#include "quorvane/scan_cache/scan_cache.h"
#include "quorvane/scanner/read_pipeline.h"

namespace quorvane::scanner {

// Sets byte_digest on every input without one whose size (above 0) another
// input shares, reading its bytes with the pipeline's fetching stage shaped
// by `shape`. Returns the paths of those whose bytes could not be had (they
// could not be opened or read, or did not answer in time): they have no
// byte signature. A file too large to be held is left without a digest,
// for the duplicate search to hash as it reads it.
// With `cache`, a file whose entry there matches it now takes its digest
// from the entry without being opened, and the digest of a file read is
// kept there, as its reading is by the scan.
std::unordered_set<std::filesystem::path::string_type> digest_colliding_files(
    std::vector<analyzers::AnalysisInput>& inputs, const PipelineShape& shape,
    platform::StuckCalls stuck, const std::shared_ptr<scan_cache::ScanCache>& cache = nullptr);

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_COLLISION_DIGESTS_H_
