// Reads files on background threads ahead of an in-order consumer.

#ifndef QUORVANE_SCANNER_PARALLEL_READER_H_
#define QUORVANE_SCANNER_PARALLEL_READER_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "quorvane/parsers/parse_result.h"
#include "quorvane/platform/thread_starter.h"

namespace quorvane::scanner {

// Starts reading `paths` with `read` (parse_document unless a test gives
// another) on `threads` background threads, or on fewer when the system
// refuses to start some; with none (`threads` 0, or none could start) take()
// reads on the caller's thread. take(i) must be called with increasing i
// (an index may be passed over); it returns the result of paths[i], waiting
// for it if needed, and rethrows what reading paths[i] threw. Workers run at
// most a fixed window ahead of the consumer, and only that window of
// results is held, however many paths there are. The results are identical
// to reading the files one after the other; only the time differs. `read` is
// called from several threads at once. The destructor stops the workers, also when
// not every result was taken.
class ParallelReader {
 public:
  using Read = std::function<parsers::ParseResult(const std::filesystem::path&)>;
  // Paths as native strings, as the walk lists them.
  using Paths = std::vector<std::filesystem::path::string_type>;

  ParallelReader(const Paths& paths, size_t threads);
  ParallelReader(const Paths& paths, size_t threads, Read read,
                 const platform::ThreadStarter& starter);
  ~ParallelReader();
  ParallelReader(const ParallelReader&) = delete;
  ParallelReader& operator=(const ParallelReader&) = delete;

  parsers::ParseResult take(size_t index);

  // The number of background threads worth starting on this machine.
  static size_t default_threads();

 private:
  void work();

  const Paths& paths_;
  const Read read_;
  std::mutex mutex_;
  std::condition_variable ready_;     // a slot was filled
  std::condition_variable has_room_;  // the consumer moved on
  // The result of paths[index], in slot index % slots_.size().
  struct Slot {
    size_t index = SIZE_MAX;
    std::optional<parsers::ParseResult> result;
    std::exception_ptr failure;
  };
  std::vector<Slot> slots_;
  size_t next_ = 0;      // next index a worker claims
  size_t consumed_ = 0;  // next index the consumer takes
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_PARALLEL_READER_H_
