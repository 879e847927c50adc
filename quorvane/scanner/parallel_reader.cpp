#include "quorvane/scanner/parallel_reader.h"

#include <algorithm>
#include <utility>

#include "quorvane/parsers/parse_document.h"

namespace quorvane::scanner {

namespace {

// How far workers may run ahead of the consumer: the number of results held
// before the consumer takes them.
constexpr size_t kWindow = 64;

}  // namespace

ParallelReader::ParallelReader(const Paths& paths, size_t threads)
    : ParallelReader(paths, threads, parsers::parse_document, platform::start_thread) {}

ParallelReader::ParallelReader(const Paths& paths, size_t threads, Read read,
                               const platform::ThreadStarter& starter)
    : paths_(paths), read_(std::move(read)), slots_(kWindow) {
  platform::start_threads(
      workers_, std::min(threads, paths.size()), [this] { work(); }, starter);
}

ParallelReader::~ParallelReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  has_room_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

size_t ParallelReader::default_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min<size_t>(cores, 8);
}

void ParallelReader::work() {
  for (;;) {
    size_t index = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      has_room_.wait(lock, [&] { return stopping_ || next_ < consumed_ + kWindow; });
      // Indices the consumer passed over are not worth reading.
      next_ = std::max(next_, consumed_);
      if (stopping_ || next_ >= paths_.size()) return;
      index = next_++;
    }
    std::optional<parsers::ParseResult> result;
    std::exception_ptr failure;
    try {
      result = read_(std::filesystem::path(paths_[index]));
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The consumer passed over this index while it was read, and a later
      // index may already hold its slot: drop the result.
      if (index < consumed_) continue;
      // Otherwise the slot's previous index lies a window back, before
      // consumed_: it was taken or passed over.
      Slot& slot = slots_[index % slots_.size()];
      slot.index = index;
      slot.result = std::move(result);
      slot.failure = failure;
    }
    ready_.notify_all();
  }
}

parsers::ParseResult ParallelReader::take(size_t index) {
  if (workers_.empty()) {
    consumed_ = index + 1;
    return read_(std::filesystem::path(paths_[index]));
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // Indices passed over let the workers run on to this one.
  if (index > consumed_) {
    consumed_ = index;
    has_room_.notify_all();
  }
  Slot& slot = slots_[index % slots_.size()];
  ready_.wait(lock, [&] { return slot.index == index; });
  consumed_ = index + 1;
  has_room_.notify_all();
  slot.index = SIZE_MAX;
  std::exception_ptr failure = std::move(slot.failure);
  std::optional<parsers::ParseResult> result = std::move(slot.result);
  slot.result.reset();
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

}  // namespace quorvane::scanner
