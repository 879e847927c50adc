// Reads a list of files in two overlapping stages ahead of a consumer that
// takes the results in list order:
//   fetching   — opening a file, reading its status and bytes — runs on many
//                threads at once, since on a network share each of these
//                calls waits on the network, not on the processor;
//   processing — parsing and summarising — runs on one thread per core.
// Only a window of files past the consumer is in flight, and the bytes held
// in memory ahead of processing stay within a budget, however many files
// there are.

#ifndef QUORVANE_SCANNER_READ_PIPELINE_H_
#define QUORVANE_SCANNER_READ_PIPELINE_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "quorvane/platform/thread_starter.h"
#include "quorvane/scanner/fetch_file.h"
#include "quorvane/scanner/scanned_file.h"

namespace quorvane::scanner {

struct PipelineShape {
  // Files being fetched at once: the depth of requests the storage sees.
  size_t fetch_threads = 32;
  // Files being processed at once; 0 processes on the consumer's thread.
  size_t process_threads = 2;
  // How far past the consumer files may be fetched and processed.
  size_t window = 256;
  // Bytes that may be held in memory ahead of processing. One file is held
  // whatever its size when nothing else is.
  uint64_t byte_budget = uint64_t{256} << 20;
};

class ReadPipeline {
 public:
  // Fetches file `index` (see fetch_file); called from several threads.
  using Fetch = std::function<ScannedFile(size_t index, const Reserve& reserve)>;
  // Processes file `index` after it was fetched: fills in its reading and
  // drops its content. Called from several threads.
  using Process = std::function<void(size_t index, ScannedFile& file)>;

  // Starts the stages over files 0..count-1. Threads the system refuses to
  // start are done without: with no fetching thread, take() fetches on the
  // consumer's thread, and likewise for processing.
  ReadPipeline(size_t count, Fetch fetch, Process process, const PipelineShape& shape,
               const platform::ThreadStarter& starter = platform::start_thread);
  // Stops the stages, also when not every result was taken.
  ~ReadPipeline();
  ReadPipeline(const ReadPipeline&) = delete;
  ReadPipeline& operator=(const ReadPipeline&) = delete;

  // The fetched and processed file `index`, waiting for it if needed;
  // rethrows what fetching or processing it threw. Must be called for
  // 0, 1, 2, ... in turn.
  ScannedFile take(size_t index);

  // The number of processing threads worth starting on this machine: one
  // per core, at most 8; none on a single core.
  static size_t default_process_threads();

 private:
  enum class Stage { kWaiting, kFetching, kFetched, kProcessing, kDone };
  struct Slot {
    size_t index = SIZE_MAX;
    Stage stage = Stage::kWaiting;
    ScannedFile file;
    std::exception_ptr failure;
  };

  void fetch_loop();
  void process_loop();
  bool reserve(uint64_t size);
  // Fetches or processes slot `index` outside the lock; `lock` is held on
  // entry and on return.
  void fetch_slot(std::unique_lock<std::mutex>& lock, size_t index);
  void process_slot(std::unique_lock<std::mutex>& lock, size_t index);
  // True when one more file may be fetched: it lies within the window and
  // the held bytes leave room.
  bool may_fetch() const;
  // The lowest fetched, unprocessed index in the window, or SIZE_MAX.
  size_t next_to_process() const;
  Slot& slot(size_t index) { return slots_[index % slots_.size()]; }
  const Slot& slot(size_t index) const { return slots_[index % slots_.size()]; }

  const size_t count_;
  const Fetch fetch_;
  const Process process_;
  const PipelineShape shape_;
  std::mutex mutex_;
  // Separate waits, so that a change wakes only the threads it concerns.
  std::condition_variable fetch_room_;  // the window moved or bytes were released
  std::condition_variable fetched_;     // a file was fetched
  std::condition_variable done_;        // a file was processed
  std::vector<Slot> slots_;
  size_t next_fetch_ = 0;  // next index a fetching thread claims
  size_t consumed_ = 0;    // next index the consumer takes
  uint64_t held_ = 0;      // bytes held by fetched, unprocessed files
  bool stopping_ = false;
  std::vector<std::thread> fetchers_;
  std::vector<std::thread> processors_;
};

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_READ_PIPELINE_H_
