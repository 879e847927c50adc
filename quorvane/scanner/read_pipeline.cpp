#include "quorvane/scanner/read_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvane::scanner {

namespace {

using Clock = std::chrono::steady_clock;

// kClaimed: taken by a fetching thread as part of its run of files, not yet
// started.
enum class Stage { kWaiting, kClaimed, kFetching, kFetched, kProcessing, kDone };

struct Slot {
  size_t index = SIZE_MAX;
  Stage stage = Stage::kWaiting;
  size_t run_end = 0;  // the end of the run of files its fetching thread claimed
  ScannedFile file;
  std::exception_ptr failure;
  Clock::time_point fetch_started;
  uint64_t reserved = 0;  // bytes counted against the budget for this file
};

}  // namespace

// Everything the threads share. Threads hold it by shared pointer, so a
// thread left waiting in a fetch can still find it when its call returns.
struct ReadPipeline::State {
  State(size_t count, Fetch fetch, Start start, const PipelineShape& shape,
        platform::ThreadStarter starter, platform::StuckCalls stuck)
      : count(count),
        fetch(std::move(fetch)),
        start(std::move(start)),
        shape(shape),
        starter(std::move(starter)),
        stuck(std::move(stuck)),
        slots(std::max<size_t>(1, shape.window)) {}

  const size_t count;
  const Fetch fetch;
  const Start start;
  const PipelineShape shape;
  const platform::ThreadStarter starter;
  platform::StuckCalls stuck;

  std::mutex mutex;
  // Separate waits, so that a change wakes only the threads it concerns.
  std::condition_variable fetch_room;  // the window moved or bytes were released
  std::condition_variable fetched;     // a file was fetched
  std::condition_variable done;        // a file was processed or began fetching
  std::condition_variable exited;      // a thread the destructor waits for ended
  std::vector<Slot> slots;
  size_t next_fetch = 0;  // next index a fetching thread claims
  // Claimed files whose thread was given up on before it started them,
  // lowest first: they are claimed again ahead of next_fetch.
  std::deque<size_t> requeued;
  size_t consumed = 0;  // next index the consumer takes
  uint64_t held = 0;    // bytes held by fetched, unprocessed files
  bool stopping = false;
  size_t fetchers = 0;    // fetching threads, not counting those left behind
  size_t processors = 0;  // processing threads
  // Threads waiting for work, and the index the consumer waits for: a
  // change wakes a thread only when one waits for it, since on a fast disk
  // needless wake-ups cost more than the reading.
  size_t idle_fetchers = 0;
  size_t fetching = 0;  // threads fetching a run of files
  // A moving average of how long fetches take, in microseconds. Storage
  // that answers in well under a millisecond (a local disk) gains nothing
  // from many fetches at once and pays for them in thread switches, so
  // then only a few run at once; slower storage gets the full depth.
  int64_t fetch_micros = 10000;
  size_t idle_processors = 0;
  size_t consumer_waits_for = SIZE_MAX;
  size_t finished = 0;  // files processed or given up on, in any order
  // Fetches given up on, by index: what their thread calls when it returns.
  std::unordered_map<size_t, std::function<void()>> left_behind;

  Slot& slot(size_t index) { return slots[index % slots.size()]; }

  // Whether every file has been claimed.
  bool all_claimed() const { return next_fetch >= count && requeued.empty(); }

  // True when one more file may be fetched: it lies within the window and
  // the held bytes leave room.
  bool may_fetch() const {
    return (!requeued.empty() || next_fetch < consumed + slots.size()) &&
           held < shape.byte_budget && fetching < depth();
  }

  static constexpr int64_t kFastMicros = 1000;
  // The longest the waiting consumer sleeps before it looks again.
  static constexpr std::chrono::milliseconds kLookAgain{100};

  // How many fetches may be under way, by how fast the storage answers.
  size_t depth() const {
    constexpr size_t kFastDepth = 2;
    return fetch_micros < kFastMicros ? std::min(kFastDepth, shape.fetch_threads)
                                      : std::max<size_t>(1, shape.fetch_threads);
  }

  // How many files a fetching thread claims at once. On storage that
  // answers fast each file costs less than handing it between threads, so
  // a thread takes a run of them and goes from one to the next without
  // waiting; on slower storage each file is a fetch of its own, so that
  // every thread waits on the storage for one file at a time.
  size_t run_length() const {
    constexpr size_t kFastRun = 16;
    return fetch_micros < kFastMicros ? kFastRun : 1;
  }

  // Wakes a fetching thread when one waits and there is work for it: room
  // for a batch of files, so that while the window is nearly full the
  // threads are not woken for one file each. The consumer's next file is
  // always within such a batch when it has not been started.
  void wake_fetcher() {
    constexpr size_t kWakeBatch = 16;
    const size_t room = consumed + slots.size() - next_fetch;
    if (idle_fetchers > 0 && !all_claimed() && may_fetch() &&
        (!requeued.empty() || room >= std::min(kWakeBatch, slots.size()))) {
      fetch_room.notify_one();
    }
  }

  bool reserve(size_t index, uint64_t size) {
    std::lock_guard<std::mutex> lock(mutex);
    if (left_behind.count(index) != 0) return false;
    if (held != 0 && held + size > shape.byte_budget) return false;
    held += size;
    slot(index).reserved += size;
    return true;
  }

  // The lowest fetched, unprocessed index in the window, or SIZE_MAX.
  size_t next_to_process() {
    for (size_t i = consumed; i < next_fetch; ++i) {
      if (slot(i).stage == Stage::kFetched) return i;
    }
    return SIZE_MAX;
  }

  // Claims the next run of files for one fetching thread: a file handed
  // back by a thread that was given up on, or the next run_length() files
  // within the window. Returns [first, end).
  std::pair<size_t, size_t> claim_run() {
    size_t first = 0;
    size_t end = 0;
    if (!requeued.empty()) {
      first = requeued.front();
      requeued.pop_front();
      end = first + 1;
    } else {
      first = next_fetch;
      end = std::min({count, consumed + slots.size(), first + run_length()});
      next_fetch = end;
    }
    for (size_t i = first; i < end; ++i) {
      Slot& s = slot(i);
      s.index = i;
      s.stage = Stage::kClaimed;
      s.run_end = end;
    }
    return {first, end};
  }

  // Whether the consumer is to be woken for file `index`, which a thread
  // just started or finished: not while more files of its run follow, since
  // on a fast disk each wake-up costs more than the file. The waiting
  // consumer looks again by itself within kLookAgain, so a later file of
  // the run that does not return holds it up no longer than that.
  bool wake_consumer_for(size_t index, bool more_in_run) const {
    return index == consumer_waits_for && !more_in_run;
  }

  // Fetches file `index` outside the lock; `lock` is held on entry and on
  // return. `more_in_run`: the calling thread fetches more files of its run
  // after this one. False when the fetch was given up on while it ran.
  static bool fetch_slot(const std::shared_ptr<State>& self, std::unique_lock<std::mutex>& lock,
                         size_t index, bool more_in_run = false) {
    Slot& s = self->slot(index);
    s.index = index;
    s.stage = Stage::kFetching;
    s.file = ScannedFile{};
    s.failure = nullptr;
    s.reserved = 0;
    s.fetch_started = Clock::now();
    // The consumer waiting for this file learns when its time began.
    if (self->wake_consumer_for(index, true)) self->done.notify_one();
    lock.unlock();
    ScannedFile file;
    std::exception_ptr failure;
    try {
      file =
          self->fetch(index, [self, index](uint64_t size) { return self->reserve(index, size); });
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    const auto left = self->left_behind.find(index);
    if (left != self->left_behind.end()) {
      left->second();
      self->left_behind.erase(left);
      return false;
    }
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - s.fetch_started);
    self->fetch_micros += (took.count() - self->fetch_micros) / 8;
    s.file = std::move(file);
    s.failure = failure;
    if (!failure && s.file.reading) {
      // Read already (taken from the scan cache): nothing is left to
      // process, so the file goes straight to the consumer.
      self->held -= s.reserved;
      if (s.reserved != 0) self->wake_fetcher();
      s.reserved = 0;
      s.file.content.reset();
      s.stage = Stage::kDone;
      ++self->finished;
      if (self->wake_consumer_for(index, more_in_run)) self->done.notify_one();
      return true;
    }
    s.stage = Stage::kFetched;
    if (self->idle_processors > 0) self->fetched.notify_one();
    // The consumer processes here itself when no processing thread runs.
    if (self->processors == 0 && index == self->consumer_waits_for) self->done.notify_one();
    return true;
  }

  // A file one processing thread has started and not finished.
  struct Started {
    size_t index;
    ScannedFile file;
    std::exception_ptr failure;
    Finish finish;
  };

  // Starts processing file `index` outside the lock; `lock` is held on
  // entry and on return.
  std::unique_ptr<Started> start_slot(std::unique_lock<std::mutex>& lock, size_t index) {
    Slot& s = slot(index);
    s.stage = Stage::kProcessing;
    auto started = std::make_unique<Started>(Started{index, std::move(s.file), s.failure, {}});
    lock.unlock();
    if (!started->failure) {
      try {
        started->finish = start(index, started->file);
      } catch (...) {
        started->failure = std::current_exception();
      }
    }
    lock.lock();
    return started;
  }

  // Finishes processing `started` outside the lock and hands the file to
  // the consumer; `lock` is held on entry and on return.
  void finish_slot(std::unique_lock<std::mutex>& lock, Started& started) {
    lock.unlock();
    if (!started.failure && started.finish) {
      try {
        started.finish();
      } catch (...) {
        started.failure = std::current_exception();
      }
    }
    started.finish = nullptr;
    started.file.content.reset();
    lock.lock();
    Slot& s = slot(started.index);
    held -= s.reserved;
    if (s.reserved != 0) wake_fetcher();
    s.reserved = 0;
    s.file = std::move(started.file);
    s.failure = started.failure;
    s.stage = Stage::kDone;
    ++finished;
    if (started.index == consumer_waits_for) done.notify_one();
  }

  void process_slot(std::unique_lock<std::mutex>& lock, size_t index) {
    const std::unique_ptr<Started> started = start_slot(lock, index);
    finish_slot(lock, *started);
  }

  // Gives up on the fetch of `index`, which has run past its time: the
  // file is done as timed out and its thread is left behind, no longer
  // counted, and replaced while the storage may still answer. The files of
  // its run it had not started are handed to the other threads.
  static void give_up(const std::shared_ptr<State>& self, size_t index) {
    Slot& s = self->slot(index);
    for (size_t i = index + 1; i < s.run_end; ++i) {
      Slot& later = self->slot(i);
      if (later.index == i && later.stage == Stage::kClaimed) {
        later.stage = Stage::kWaiting;
        self->requeued.push_back(i);
      }
    }
    s.stage = Stage::kDone;
    ++self->finished;
    s.file = ScannedFile{};
    s.file.timed_out = true;
    s.failure = nullptr;
    self->held -= s.reserved;
    s.reserved = 0;
    self->left_behind.emplace(index, self->stuck.leave());
    --self->fetchers;
    --self->fetching;
    self->exited.notify_all();
    self->wake_fetcher();
    if (!self->stopping && !self->stuck.storage_gone()) start_fetcher(self);
  }

  // Starts one fetching thread; nothing when the system refuses.
  static void start_fetcher(const std::shared_ptr<State>& self) {
    ++self->fetchers;
    try {
      self->starter([self] { fetch_loop(self); }).detach();
    } catch (const std::system_error&) {
      --self->fetchers;
    }
  }

  static void fetch_loop(const std::shared_ptr<State>& self) {
    std::unique_lock<std::mutex> lock(self->mutex);
    for (;;) {
      // A new file is started only within the window and while the held
      // bytes leave room; the files already held are ahead of it, so
      // processing them makes room.
      ++self->idle_fetchers;
      self->fetch_room.wait(
          lock, [&] { return self->stopping || self->all_claimed() || self->may_fetch(); });
      --self->idle_fetchers;
      if (self->stopping || self->all_claimed()) break;
      const auto [first, end] = self->claim_run();
      ++self->fetching;
      // Wakes one more fetching thread while there is room, so that the
      // depth builds up one thread at a time instead of every change
      // waking all.
      self->wake_fetcher();
      for (size_t index = first; index < end && !self->stopping; ++index) {
        // A thread left behind is no longer counted; it ends here.
        if (!fetch_slot(self, lock, index, index + 1 < end)) return;
      }
      --self->fetching;
      if (self->consumer_waits_for >= first && self->consumer_waits_for < end) {
        self->done.notify_one();
      }
    }
    --self->fetchers;
    self->exited.notify_all();
  }

  static void process_loop(const std::shared_ptr<State>& self) {
    std::unique_lock<std::mutex> lock(self->mutex);
    const size_t depth = std::max<size_t>(1, self->shape.process_depth);
    // Oldest first; finished in the order started.
    std::deque<std::unique_ptr<Started>> started;
    for (;;) {
      size_t index = SIZE_MAX;
      if (started.empty()) {
        ++self->idle_processors;
        self->fetched.wait(lock, [&] {
          if (self->stopping) return true;
          index = self->next_to_process();
          return index != SIZE_MAX || self->consumed >= self->count;
        });
        --self->idle_processors;
        if (self->stopping || index == SIZE_MAX) break;
      } else if (started.size() < depth && !self->stopping) {
        // Another file only when one is ready: the started one is not
        // kept waiting for a fetch.
        index = self->next_to_process();
      }
      if (index != SIZE_MAX) {
        std::unique_ptr<Started> file = self->start_slot(lock, index);
        // A file processed whole in its first half is handed on at once,
        // not held behind the next one this thread starts.
        if (file->finish) {
          started.push_back(std::move(file));
        } else {
          self->finish_slot(lock, *file);
        }
        continue;
      }
      self->finish_slot(lock, *started.front());
      started.pop_front();
    }
    // What was started is finished, also when stopping: its reader has the
    // request and the reply must be taken.
    while (!started.empty()) {
      self->finish_slot(lock, *started.front());
      started.pop_front();
    }
  }
};

ReadPipeline::ReadPipeline(size_t count, Fetch fetch, Process process, const PipelineShape& shape,
                           const platform::ThreadStarter& starter, platform::StuckCalls stuck)
    : ReadPipeline(count, std::move(fetch),
                   Start([process = std::move(process)](size_t index, ScannedFile& file) {
                     process(index, file);
                     return Finish();
                   }),
                   shape, starter, std::move(stuck)) {}

ReadPipeline::ReadPipeline(size_t count, Fetch fetch, Start start, const PipelineShape& shape,
                           const platform::ThreadStarter& starter, platform::StuckCalls stuck)
    : state_(std::make_shared<State>(count, std::move(fetch), std::move(start), shape, starter,
                                     std::move(stuck))) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  for (size_t i = 0; i < std::min(shape.fetch_threads, count); ++i) {
    const size_t before = state_->fetchers;
    State::start_fetcher(state_);
    if (state_->fetchers == before) break;
  }
  // Processing threads are joined, never left behind: each ends its reader
  // process when it ends, and the pipeline is not done before they are.
  const std::shared_ptr<State> state = state_;
  state_->processors = platform::start_threads(
      processors_, std::min(shape.process_threads, count), [state] { State::process_loop(state); },
      starter);
}

ReadPipeline::~ReadPipeline() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->stopping = true;
  // Fetches still waiting on the storage are not waited for.
  for (Slot& s : state_->slots) {
    if (s.stage == Stage::kFetching && state_->left_behind.count(s.index) == 0) {
      State::give_up(state_, s.index);
    }
  }
  state_->fetch_room.notify_all();
  state_->fetched.notify_all();
  state_->exited.wait(lock, [&] { return state_->fetchers == 0; });
  lock.unlock();
  for (std::thread& thread : processors_) thread.join();
}

size_t ReadPipeline::default_process_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min<size_t>(cores, 8);
}

ScannedFile ReadPipeline::take(size_t index, const WhileWaiting& while_waiting) {
  if (next_taken_ < taken_.size()) {
    Taken& next = taken_[next_taken_++];
    if (next.failure) std::rethrow_exception(next.failure);
    return std::move(next.file);
  }
  taken_.clear();
  next_taken_ = 0;
  State& st = *state_;
  std::unique_lock<std::mutex> lock(st.mutex);
  Slot& s = st.slot(index);
  const auto timeout = st.shape.fetch_timeout;
  size_t told = st.finished;
  // Waits for a change, at most until `deadline` or for kLookAgain, and
  // tells the caller of files finished meanwhile, about as often.
  const auto wait = [&](Clock::time_point deadline) {
    st.consumer_waits_for = index;
    st.done.wait_until(lock, std::min(deadline, Clock::now() + State::kLookAgain));
    st.consumer_waits_for = SIZE_MAX;
    if (while_waiting && st.finished != told) {
      told = st.finished;
      lock.unlock();
      while_waiting(told);
      lock.lock();
    }
  };
  for (;;) {
    if (s.index == index && s.stage == Stage::kDone) break;
    // Stages without threads run here, on the consumer's thread.
    if (st.fetchers == 0 && st.next_fetch == index) {
      ++st.next_fetch;
      State::fetch_slot(state_, lock, index);
      continue;
    }
    if (st.fetchers == 0 && s.index == index && s.stage == Stage::kWaiting) {
      // Handed back by a thread that was given up on, with none left to
      // take it.
      st.requeued.erase(std::find(st.requeued.begin(), st.requeued.end(), index));
      State::fetch_slot(state_, lock, index);
      continue;
    }
    if (st.processors == 0 && s.index == index && s.stage == Stage::kFetched) {
      st.process_slot(lock, index);
      continue;
    }
    if (timeout.count() > 0 && s.index == index && s.stage == Stage::kFetching) {
      const Clock::time_point deadline = s.fetch_started + timeout;
      if (Clock::now() >= deadline) {
        State::give_up(state_, index);
        continue;
      }
      wait(deadline);
      continue;
    }
    wait(Clock::time_point::max());
  }
  ScannedFile file = std::move(s.file);
  const std::exception_ptr failure = s.failure;
  s.index = SIZE_MAX;
  s.stage = Stage::kWaiting;
  s.failure = nullptr;
  // The files finished right behind this one are taken with it, so that
  // the next calls need neither the lock nor a wait.
  constexpr size_t kTakeAtOnce = 32;
  size_t next = index + 1;
  for (; next < st.count && next - index <= kTakeAtOnce; ++next) {
    Slot& behind = st.slot(next);
    if (behind.index != next || behind.stage != Stage::kDone) break;
    taken_.push_back(Taken{std::move(behind.file), behind.failure});
    behind.index = SIZE_MAX;
    behind.stage = Stage::kWaiting;
    behind.failure = nullptr;
  }
  st.consumed = next;
  st.wake_fetcher();
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
  return file;
}

}  // namespace quorvane::scanner
