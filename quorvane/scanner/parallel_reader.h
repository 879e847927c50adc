// Reads files on background threads ahead of an in-order consumer.

#ifndef QUORVANE_SCANNER_PARALLEL_READER_H_
#define QUORVANE_SCANNER_PARALLEL_READER_H_

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "quorvane/parsers/parse_result.h"

namespace quorvane {

// Starts reading `paths` with parse_document on `threads` background threads
// (none when `threads` is 0: take() then reads on the caller's thread).
// take(i) must be called for i = 0, 1, 2, ... in order; it returns the result
// of paths[i], waiting for it if needed. The results are identical to reading
// the files one after the other; only the time differs.
class ParallelReader {
 public:
  ParallelReader(const std::vector<std::filesystem::path>& paths, size_t threads);
  ~ParallelReader();
  ParallelReader(const ParallelReader&) = delete;
  ParallelReader& operator=(const ParallelReader&) = delete;

  ParseResult take(size_t index);

  // The number of background threads worth starting on this machine.
  static size_t default_threads();

 private:
  void work();

  const std::vector<std::filesystem::path>& paths_;
  std::mutex mutex_;
  std::condition_variable ready_;     // a slot was filled
  std::condition_variable has_room_;  // the consumer moved on
  std::vector<std::optional<ParseResult>> slots_;
  std::vector<std::exception_ptr> failures_;
  size_t next_ = 0;      // next index a worker claims
  size_t consumed_ = 0;  // next index the consumer takes
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace quorvane

#endif  // QUORVANE_SCANNER_PARALLEL_READER_H_
