#include "quorvane/scanner/reader_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/parsers/parse_document.h"
#include "quorvane/platform/child_process.h"
#include "quorvane/scanner/reader_protocol.h"

namespace quorvane::scanner {

namespace fs = std::filesystem;
using platform::ChildProcess;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// How often a request is sent again because its reader died while another
// file was in hand, before the file is given up on: a bound on the work
// for one file when readers die for some outside reason again and again.
constexpr int kMaxResends = 8;

// How long a reader whose output ended may take to finish exiting, so that
// its exit status can tell why it ended.
constexpr auto kExitWait = std::chrono::seconds(2);

// A reader started, or why it could not be. The reason travels as text,
// not as an exception object, so that nothing thrown on the starting
// thread is shared with the thread that reads it.
struct Spawned {
  std::shared_ptr<ChildProcess> child;
  std::string failure;
};

// Runs the starting of readers on one thread that lives as long as the
// pool: a reader ends with the thread that started it (on Linux), and the
// threads that ask for readers come and go.
class Starter {
 public:
  Starter() : thread_([this] { run(); }) {}
  ~Starter() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Starter(const Starter&) = delete;
  Starter& operator=(const Starter&) = delete;

  // Starts `start` on the starting thread; its result, or what it threw,
  // comes through the future.
  std::future<Spawned> submit(std::function<Spawned()> start) {
    std::packaged_task<Spawned()> task(std::move(start));
    std::future<Spawned> result = task.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
    return result;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      std::packaged_task<Spawned()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::packaged_task<Spawned()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the rest is ready
};

// One reader and the requests it has been sent. The counters and flags are
// guarded by the pool's mutex; `writing` is held while the reader is
// replaced and while a request is written to it.
struct Slot {
  std::mutex writing;
  std::shared_ptr<ChildProcess> child;
  // The reader started with the pool, until it is taken.
  std::optional<std::future<Spawned>> starting;
  uint64_t generation = 0;  // counts readers this slot has had
  uint64_t sent = 0;        // requests written to the current reader
  uint64_t answered = 0;    // replies taken from it
  bool dead = false;        // the current reader failed; replace it
  size_t threads = 0;       // threads that keep to this slot
  // Signalled when a reply is taken, the reader fails or is replaced.
  std::condition_variable changed;
};

FileReading special(const char* issue) { return FileReading{parsers::special_result(issue), {}}; }

FileReading missing_component(const std::string& reason) {
  return FileReading{parsers::special_result(parsers::failure_issue(MissingComponentError(reason))),
                     {}};
}

}  // namespace

struct ReaderPool::State {
  // Tells pools apart for the threads that keep to a reader of theirs
  // (never reused, unlike an address).
  const uint64_t id = [] {
    static std::atomic<uint64_t> last{0};
    return ++last;
  }();
  fs::path program;
  ReaderBudgets budgets;
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<Slot>> slots;
  bool unstartable = false;
  std::string unstartable_reason;
  // Declared last, so ended first: no reader is started once the slots
  // are being taken apart.
  Starter starter;

  std::future<Spawned> start_reader() {
    platform::ChildOptions options;
    options.memory_cap_bytes = kSanitized ? 0 : budgets.memory_bytes;
    return starter.submit([program = program, arguments = reader_arguments(budgets), options] {
      Spawned spawned;
      try {
        spawned.child = std::make_shared<ChildProcess>(program, arguments, options);
      } catch (const OSError& error) {
        spawned.failure = error.what();
      }
      return spawned;
    });
  }

  // The calling thread's slot. A thread keeps to one reader, so that its
  // requests follow each other through one pipe and it never waits behind
  // another thread's reply; a thread new to the pool takes the reader the
  // fewest threads keep to.
  Slot& choose() {
    thread_local uint64_t last_pool = 0;
    thread_local size_t last_slot = 0;
    std::lock_guard<std::mutex> lock(mutex);
    if (last_pool != id) {
      last_slot = 0;
      for (size_t i = 1; i < slots.size(); ++i) {
        if (slots[i]->threads < slots[last_slot]->threads) last_slot = i;
      }
      ++slots[last_slot]->threads;
      last_pool = id;
    }
    return *slots[last_slot];
  }

  // Marks the reader of `generation` failed, if it is still the slot's,
  // and wakes the threads waiting on it.
  void fail(Slot& slot, uint64_t generation) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (slot.generation == generation) slot.dead = true;
    }
    slot.changed.notify_all();
  }
};

ReaderPool::ReaderPool(fs::path program, ReaderBudgets budgets, size_t readers)
    : state_(std::make_unique<State>()) {
  state_->program = std::move(program);
  state_->budgets = budgets;
  for (size_t i = 0; i < std::max<size_t>(readers, 1); ++i) {
    auto slot = std::make_unique<Slot>();
    slot->starting = state_->start_reader();
    state_->slots.push_back(std::move(slot));
  }
}

ReaderPool::~ReaderPool() {
  // Readers still being started are taken and ended with their slots.
  for (const auto& slot : state_->slots) {
    if (slot->starting) {
      try {
        slot->starting->get();
      } catch (const std::exception&) {
        // Only a thread that could not start: nothing to end.
      }
    }
  }
}

const fs::path& ReaderPool::program() const { return state_->program; }

const ReaderBudgets& ReaderPool::budgets() const { return state_->budgets; }

bool ReaderPool::unstartable() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->unstartable;
}

std::vector<int64_t> ReaderPool::process_ids() const {
  std::vector<int64_t> ids;
  std::lock_guard<std::mutex> lock(state_->mutex);
  for (const auto& slot : state_->slots) {
    if (slot->child && !slot->dead && slot->child->running()) ids.push_back(slot->child->id());
  }
  return ids;
}

size_t ReaderPool::default_readers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<size_t>(cores, 1, 8);
}

// A request on its way: where it was sent, and what became of it when it
// could not be sent.
struct ReaderPool::Pending {
  fs::path path;
  const parsers::ByteSource* source = nullptr;
  Slot* slot = nullptr;  // where it was sent
  std::shared_ptr<ChildProcess> child;
  uint64_t generation = 0;
  uint64_t ticket = 0;
  int deaths = 0;   // readers that failed with this file in hand
  int resends = 0;  // readers that failed with another file in hand
  std::optional<FileReading> result;
};

void ReaderPool::leave(Pending& pending) {
  pending.slot = nullptr;
  pending.child.reset();
}

void ReaderPool::send_now(Pending& pending) {
  State& state = *state_;
  const std::string* content = pending.source != nullptr ? pending.source->held_bytes() : nullptr;
  for (;;) {
    leave(pending);
    {
      std::lock_guard<std::mutex> lock(state.mutex);
      if (state.unstartable) {
        pending.result = missing_component(state.unstartable_reason);
        return;
      }
    }
    Slot& slot = state.choose();
    pending.slot = &slot;

    // Sends the request, after replacing a reader that failed.
    std::unique_lock<std::mutex> writing(slot.writing);
    {
      std::unique_lock<std::mutex> lock(state.mutex);
      // A reader that died since its last reply is found when the request
      // cannot be written.
      if (slot.starting.has_value() || !slot.child || slot.dead) {
        std::future<Spawned> next =
            slot.starting ? std::move(*slot.starting) : state.start_reader();
        slot.starting.reset();
        lock.unlock();
        Spawned started = next.get();
        if (!started.child) {
          lock.lock();
          state.unstartable = true;
          state.unstartable_reason = started.failure;
          pending.result = missing_component(state.unstartable_reason);
          lock.unlock();
          writing.unlock();
          leave(pending);
          return;
        }
        lock.lock();
        slot.child = std::move(started.child);
        ++slot.generation;
        slot.sent = 0;
        slot.answered = 0;
        slot.dead = false;
        slot.changed.notify_all();
      }
      pending.child = slot.child;
      pending.generation = slot.generation;
      pending.ticket = ++slot.sent;
    }
    ChildProcess& child = *pending.child;
    ReadRequest request{pending.path};
    if (content != nullptr) {
      request.content = RequestContent::kBytes;
      request.content_size = content->size();
    } else if (pending.source != nullptr && pending.source->file() != nullptr) {
      // The reader reads through the file this process opened rather than
      // opening it a second time; where it cannot be passed, it opens the
      // path.
      if (const std::optional<uint64_t> passed = child.pass_file(*pending.source->file())) {
        request.content = RequestContent::kPassedFile;
        request.passed_file = *passed;
      }
    }
    const bool sent =
        child.write_all(encode_request(request),
                        content != nullptr ? std::string_view(*content) : std::string_view());
    writing.unlock();
    if (sent) return;
    // The reader ended before it took this request: whatever it died of,
    // it was not this file.
    child.terminate();
    state.fail(slot, pending.generation);
    if (++pending.resends > kMaxResends) {
      pending.result = special(kCrashIssue);
      leave(pending);
      return;
    }
  }
}

std::shared_ptr<ReaderPool::Pending> ReaderPool::send(const fs::path& path,
                                                      const parsers::ByteSource* source) {
  auto pending = std::make_shared<Pending>();
  pending->path = path;
  pending->source = source;
  send_now(*pending);
  return pending;
}

FileReading ReaderPool::receive(Pending& pending) {
  State& state = *state_;
  for (;;) {
    if (pending.result) {
      leave(pending);
      return std::move(*pending.result);
    }
    Slot& slot = *pending.slot;
    const uint64_t generation = pending.generation;
    // Waits for this request's turn: the replies come in the order the
    // requests were written.
    {
      std::unique_lock<std::mutex> lock(state.mutex);
      slot.changed.wait(lock, [&] {
        return slot.generation != generation || slot.dead || slot.answered + 1 == pending.ticket;
      });
      if (slot.generation != generation || slot.dead) {
        lock.unlock();
        // The reader failed on an earlier request.
        if (++pending.resends > kMaxResends) {
          pending.result = special(kCrashIssue);
        } else {
          send_now(pending);
        }
        continue;
      }
    }
    ChildProcess& child = *pending.child;
    const auto deadline = ChildProcess::Clock::now() + state.budgets.wall_time_per_file;
    std::string header(kFrameHeaderSize, '\0');
    auto status = child.read_exact(header.data(), header.size(), deadline);
    std::optional<FileReading> reading;
    if (status == ChildProcess::ReadStatus::kOk) {
      try {
        std::string payload(static_cast<size_t>(decode_header(header, FrameKind::kReply)), '\0');
        status = child.read_exact(payload.data(), payload.size(), deadline);
        if (status == ChildProcess::ReadStatus::kOk) reading = decode_reply(payload);
      } catch (const ValueError&) {
        // A malformed reply: the reader is no longer trusted.
      }
    }
    if (reading) {
      {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (slot.generation == generation) ++slot.answered;
      }
      slot.changed.notify_all();
      leave(pending);
      return std::move(*reading);
    }
    // This file was in hand when the reader failed.
    const bool closed = status == ChildProcess::ReadStatus::kClosed;
    if (!closed) child.terminate();
    state.fail(slot, generation);
    const std::optional<int> exit_status =
        child.wait_for_exit(ChildProcess::Clock::now() + kExitWait);
    if (status == ChildProcess::ReadStatus::kTimedOut ||
        (closed && exit_status == kCpuTimeExitCode)) {
      pending.result = special(kTimeoutIssue);
    } else if (++pending.deaths >= 2) {
      // A reader may also die of something outside (killed, out of memory
      // for the whole machine): the file is sent once more before it is
      // blamed.
      pending.result = special(kCrashIssue);
    } else {
      send_now(pending);
    }
  }
}

FileReading ReaderPool::read(const fs::path& path, const parsers::ByteSource* source) {
  const std::shared_ptr<Pending> pending = send(path, source);
  return receive(*pending);
}

}  // namespace quorvane::scanner
