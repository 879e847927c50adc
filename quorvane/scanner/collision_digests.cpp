/*
 * Finds the inputs without a digest whose non-zero size another input shares, and fills in their
 * digests through a pipeline that takes each from the cache or fetches the file. The list of
 * wanted indexes ties the two sides together: pipeline item k belongs to inputs[wanted[k]].
 * Fetches work on captured copies and shared pointers, while the inputs themselves are changed
 * only in the collecting loop.
 */
#include "quorvane/scanner/collision_digests.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "quorvane/parsers/parse_document.h"
#include "quorvane/scanner/cached_reading.h"
#include "quorvane/scanner/fetch_file.h"
#include "quorvane/scanner/folder_cache.h"

namespace quorvane::scanner {

std::unordered_set<std::filesystem::path::string_type> digest_colliding_files(
    std::vector<analyzers::AnalysisInput>& inputs, const PipelineShape& shape,
    platform::StuckCalls stuck, const std::shared_ptr<scan_cache::ScanCache>& cache) {
  // Files that already have a digest are counted too, since they can still be the other half of a
  // pair. For sizes 10, 10 and 25 with the first digested, size 10 counts 2 and only the second
  // file is wanted. The count must be complete before choosing, or the first file of a pair would
  // look unique.
  std::unordered_map<int64_t, size_t> files_of_size;
  for (const analyzers::AnalysisInput& input : inputs) {
    if (input.record.size_bytes > 0) ++files_of_size[input.record.size_bytes];
  }
  std::vector<size_t> wanted;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const int64_t size = inputs[i].record.size_bytes;
    if (size > 0 && !inputs[i].byte_digest && files_of_size[size] > 1) wanted.push_back(i);
  }
  std::unordered_set<std::filesystem::path::string_type> unreadable;
  if (wanted.empty()) return unreadable;

  // The fetches own their paths: one left waiting may outlive this call.
  auto paths = std::make_shared<std::vector<std::filesystem::path::string_type>>();
  paths->reserve(wanted.size());
  for (size_t i : wanted) paths->push_back(inputs[i].path);
  PipelineShape fetching = shape;
  fetching.process_threads = 0;  // nothing to process: the bytes are only hashed
  const scan_cache::ReadingKind kind = current_reading_kind();
  ReadPipeline pipeline(
      paths->size(),
      [paths, folders = std::make_shared<FolderCache>(), cache, kind](size_t index,
                                                                      const Reserve& reserve) {
        const std::filesystem::path path((*paths)[index]);
        const std::shared_ptr<const platform::DirectoryHandle> folder =
            folders->get(path.parent_path());
        if (cache) {
          if (std::optional<ScannedFile> cached = cached_file(*cache, path, kind, folder.get())) {
            return std::move(*cached);
          }
        }
        return fetch_file(path, true, reserve, folder.get());
      },
      [](size_t, ScannedFile&) {}, fetching, platform::start_thread, std::move(stuck));
  for (size_t k = 0; k < wanted.size(); ++k) {
    const ScannedFile file = pipeline.take(k);
    analyzers::AnalysisInput& input = inputs[wanted[k]];
    if (file.digest) {
      input.byte_digest = file.digest;
      // Kept only for a kind that is not read: its reading says nothing the
      // bytes say, while a read kind's reading is the reading stage's to keep.
      if (cache && !file.from_cache && file.status && !parsers::reads_content(input.path)) {
        cache->put(scan_cache::file_key(input.path, *file.status, kind),
                   encode_cached(FileReading{input.parsed, input.summary}, file.digest));
      }
    } else if (file.timed_out || !file.status || file.read_error) {
      // A missing digest alone is no failure: a file too large to hold, or refused by the memory
      // budget, has its status and no read error, and stays out of this set.
      unreadable.insert(input.path);
    }
  }
  return unreadable;
}

}  // namespace quorvane::scanner
