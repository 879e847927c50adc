#include "quorvane/scanner/read_pipeline.h"

#include <algorithm>
#include <utility>

namespace quorvane::scanner {

ReadPipeline::ReadPipeline(size_t count, Fetch fetch, Process process, const PipelineShape& shape,
                           const platform::ThreadStarter& starter)
    : count_(count),
      fetch_(std::move(fetch)),
      process_(std::move(process)),
      shape_(shape),
      slots_(std::max<size_t>(1, shape.window)) {
  platform::start_threads(
      fetchers_, std::min(shape.fetch_threads, count), [this] { fetch_loop(); }, starter);
  platform::start_threads(
      processors_, std::min(shape.process_threads, count), [this] { process_loop(); }, starter);
}

ReadPipeline::~ReadPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  fetch_room_.notify_all();
  fetched_.notify_all();
  done_.notify_all();
  for (std::thread& thread : fetchers_) thread.join();
  for (std::thread& thread : processors_) thread.join();
}

size_t ReadPipeline::default_process_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min<size_t>(cores, 8);
}

bool ReadPipeline::reserve(uint64_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (held_ != 0 && held_ + size > shape_.byte_budget) return false;
  held_ += size;
  return true;
}

void ReadPipeline::fetch_slot(std::unique_lock<std::mutex>& lock, size_t index) {
  Slot& s = slot(index);
  s.index = index;
  s.stage = Stage::kFetching;
  s.file = ScannedFile{};
  s.failure = nullptr;
  lock.unlock();
  ScannedFile file;
  std::exception_ptr failure;
  try {
    file = fetch_(index, [this](uint64_t size) { return reserve(size); });
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  s.file = std::move(file);
  s.failure = failure;
  s.stage = Stage::kFetched;
  fetched_.notify_one();
  // The consumer processes here itself when no processing thread runs.
  if (processors_.empty()) done_.notify_one();
}

void ReadPipeline::process_slot(std::unique_lock<std::mutex>& lock, size_t index) {
  Slot& s = slot(index);
  s.stage = Stage::kProcessing;
  ScannedFile file = std::move(s.file);
  lock.unlock();
  const uint64_t held = file.held_bytes;
  std::exception_ptr failure = s.failure;
  if (!failure) {
    try {
      process_(index, file);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  file.content.reset();
  lock.lock();
  held_ -= held;
  s.file = std::move(file);
  s.failure = failure;
  s.stage = Stage::kDone;
  if (held != 0) fetch_room_.notify_one();
  done_.notify_one();
}

bool ReadPipeline::may_fetch() const {
  return next_fetch_ < consumed_ + slots_.size() && held_ < shape_.byte_budget;
}

size_t ReadPipeline::next_to_process() const {
  for (size_t i = consumed_; i < next_fetch_; ++i) {
    if (slot(i).stage == Stage::kFetched) return i;
  }
  return SIZE_MAX;
}

void ReadPipeline::fetch_loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // A new file is started only within the window and while the held
    // bytes leave room; the files already held are ahead of it, so
    // processing them makes room.
    fetch_room_.wait(lock, [&] { return stopping_ || next_fetch_ >= count_ || may_fetch(); });
    if (stopping_ || next_fetch_ >= count_) return;
    const size_t index = next_fetch_++;
    // Wakes one more fetching thread while there is room, so that the depth
    // builds up one thread at a time instead of every change waking all.
    if (next_fetch_ < count_ && may_fetch()) fetch_room_.notify_one();
    fetch_slot(lock, index);
  }
}

void ReadPipeline::process_loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    size_t index = SIZE_MAX;
    fetched_.wait(lock, [&] {
      if (stopping_) return true;
      index = next_to_process();
      return index != SIZE_MAX || consumed_ >= count_;
    });
    if (stopping_ || index == SIZE_MAX) return;
    process_slot(lock, index);
  }
}

ScannedFile ReadPipeline::take(size_t index) {
  std::unique_lock<std::mutex> lock(mutex_);
  Slot& s = slot(index);
  for (;;) {
    if (s.index == index && s.stage == Stage::kDone) break;
    // Stages without threads run here, on the consumer's thread.
    if (fetchers_.empty() && next_fetch_ == index) {
      fetch_slot(lock, next_fetch_++);
      continue;
    }
    if (processors_.empty() && s.index == index && s.stage == Stage::kFetched) {
      process_slot(lock, index);
      continue;
    }
    done_.wait(lock);
  }
  ScannedFile file = std::move(s.file);
  const std::exception_ptr failure = s.failure;
  s.index = SIZE_MAX;
  s.stage = Stage::kWaiting;
  s.failure = nullptr;
  consumed_ = index + 1;
  fetch_room_.notify_one();
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
  return file;
}

}  // namespace quorvane::scanner
