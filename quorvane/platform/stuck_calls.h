// Calls that may never return: on a network share that stops answering, an
// open, read, status request or listing can wait for minutes or forever,
// and no thread waiting in one can be stopped. Such a call is run where it
// can be given up on: the thread waiting in it is left behind (never joined)
// and the caller goes on without its answer. Each thread left behind keeps
// its stack until its call returns, so once a piece of work (a scan) has
// left kMaxStuckCalls of them, it starts no new call that could be left
// behind: the storage is taken to be gone.

#ifndef QUORVANE_PLATFORM_STUCK_CALLS_H_
#define QUORVANE_PLATFORM_STUCK_CALLS_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace quorvane::platform {

// How many threads one piece of work may leave waiting in calls.
inline constexpr size_t kMaxStuckCalls = 32;

// The error of a call given up on after waiting too long: the OSError kind
// for a timed-out operation, naming `path`.
std::exception_ptr timeout_error(const std::filesystem::path& path);

// The threads one piece of work has left waiting in calls. Copies share the
// count, and so do the threads left behind, which may outlive the work.
class StuckCalls {
 public:
  StuckCalls() : count_(std::make_shared<std::atomic<size_t>>(0)) {}

  // The number of threads left waiting whose calls have not returned.
  size_t count() const { return count_->load(); }

  // True once kMaxStuckCalls threads are left waiting.
  bool storage_gone() const { return count() >= kMaxStuckCalls; }

  // Counts one more thread left waiting; it calls the returned function
  // once its call has returned.
  std::function<void()> leave() {
    ++*count_;
    return [count = count_] { --*count; };
  }

  // Runs `call` on a thread of its own and waits for it until `timeout` has
  // passed. Returns its result, rethrows what it threw, or gives up: throws
  // timeout_error(path) and leaves the thread behind. Once storage_gone(),
  // it throws timeout_error(path) without calling. When no thread can be
  // started, `call` runs on the caller's thread without a time limit.
  // `call` must own everything it uses: it may run on after this function
  // has returned.
  template <typename Result>
  Result call_with_timeout(std::function<Result()> call, std::chrono::milliseconds timeout,
                           const std::filesystem::path& path) {
    struct State {
      std::mutex mutex;
      std::condition_variable done;
      bool finished = false;
      std::function<void()> returned;  // set when the call was given up on
      std::optional<Result> result;
      std::exception_ptr failure;
    };
    if (storage_gone()) std::rethrow_exception(timeout_error(path));
    auto state = std::make_shared<State>();
    auto shared_call = std::make_shared<std::function<Result()>>(std::move(call));
    try {
      std::thread([state, shared_call] {
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
          result.emplace((*shared_call)());
        } catch (...) {
          failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->returned) {
          state->returned();
          return;
        }
        // Moved, not copied: this thread keeps no share of the failure once
        // the caller may be handling it.
        state->result = std::move(result);
        state->failure = std::move(failure);
        state->finished = true;
        state->done.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      return (*shared_call)();
    }
    std::unique_lock<std::mutex> lock(state->mutex);
    if (!state->done.wait_for(lock, timeout, [&] { return state->finished; })) {
      state->returned = leave();
      std::rethrow_exception(timeout_error(path));
    }
    // Taken out of the shared state, which the thread may be the last to
    // let go of.
    const std::exception_ptr failure = std::move(state->failure);
    std::optional<Result> result = std::move(state->result);
    lock.unlock();
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
  }

 private:
  std::shared_ptr<std::atomic<size_t>> count_;
};

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_STUCK_CALLS_H_
