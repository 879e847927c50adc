// Reads a list of files in two overlapping stages ahead of a consumer that
// takes the results in list order:
//   fetching   — opening a file, reading its status and bytes — runs on many
//                threads at once, since on a network share each of these
//                calls waits on the network, not on the processor;
//   processing — parsing and summarising — runs on one thread per core.
// Only a window of files past the consumer is in flight, and the bytes held
// in memory ahead of processing stay within a budget, however many files
// there are. A fetch that does not finish within its time budget is given
// up on: the file comes back marked timed out, and the thread waiting in
// the call is left behind and replaced.

#ifndef QUORVANE_SCANNER_READ_PIPELINE_H_
#define QUORVANE_SCANNER_READ_PIPELINE_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "quorvane/platform/stuck_calls.h"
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
  // How long fetching one file may take before it is given up on; zero
  // waits without limit. Two minutes, like the reading budget of a file: a
  // share that has not answered by then is not going to.
  std::chrono::milliseconds fetch_timeout{120000};
  // Files one processing thread has started and not finished: with 2, a
  // thread sends its next file to a reader process before it takes the
  // reply to the one before (see Start).
  size_t process_depth = 1;
};

class ReadPipeline {
 public:
  // Fetches file `index` (see fetch_file); called from several threads. A
  // fetch that is given up on runs on after the pipeline is gone, so it
  // must not use anything it does not own once it waits on the storage.
  using Fetch = std::function<ScannedFile(size_t index, const Reserve& reserve)>;
  // Processes file `index` after it was fetched: fills in its reading and
  // drops its content. Called from several threads.
  using Process = std::function<void(size_t index, ScannedFile& file)>;
  // Processing in two halves: starts processing file `index` and returns
  // what finishes it (empty: nothing is left). The same thread calls that
  // later, after starting at most process_depth - 1 more files, with
  // `file` still in place.
  using Finish = std::function<void()>;
  using Start = std::function<Finish(size_t index, ScannedFile& file)>;

  // Starts the stages over files 0..count-1. Threads the system refuses to
  // start are done without: with no fetching thread, take() fetches on the
  // consumer's thread (without a time limit), and likewise for processing.
  // Threads left waiting in fetches are counted in `stuck`.
  ReadPipeline(size_t count, Fetch fetch, Process process, const PipelineShape& shape,
               const platform::ThreadStarter& starter = platform::start_thread,
               platform::StuckCalls stuck = {});
  // As above, processing in two halves.
  ReadPipeline(size_t count, Fetch fetch, Start start, const PipelineShape& shape,
               const platform::ThreadStarter& starter = platform::start_thread,
               platform::StuckCalls stuck = {});
  // Stops the stages, also when not every result was taken; fetches still
  // waiting on the storage are left behind, not waited for.
  ~ReadPipeline();
  ReadPipeline(const ReadPipeline&) = delete;
  ReadPipeline& operator=(const ReadPipeline&) = delete;

  // Called by take while it waits, with the number of files finished so
  // far (processed, or given up on) in whatever order they finished.
  using WhileWaiting = std::function<void(size_t finished)>;

  // The fetched and processed file `index`, waiting for it if needed, or
  // a file marked timed_out when its fetch was given up on; rethrows what
  // fetching or processing it threw. Must be called for 0, 1, 2, ... in
  // turn. While it waits, it calls `while_waiting` (when given) on this
  // thread about every 100 ms when more files have finished since.
  ScannedFile take(size_t index, const WhileWaiting& while_waiting = {});

  // The number of processing threads worth starting on this machine: one
  // per core, at most 8; none on a single core.
  static size_t default_process_threads();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::vector<std::thread> processors_;
  // Files taken from the stages ahead of the consumer's calls, in order:
  // the next calls of take return taken_[next_taken_], ... Its room is
  // reused from one batch to the next.
  struct Taken {
    ScannedFile file;
    std::exception_ptr failure;
  };
  std::vector<Taken> taken_;
  size_t next_taken_ = 0;
};

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_READ_PIPELINE_H_
