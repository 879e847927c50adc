/*
 * Runs each check on a detached thread and keeps one answer slot, with numbered tickets deciding
 * whose answer may fill it. The threads share ownership of the state, so a late one can still
 * write after this object is gone.
 */
#include "quorvane/gui/folder_checks.h"

#include <utility>

namespace quorvane::gui {

namespace fs = std::filesystem;

FolderChecks::FolderChecks(FolderCheck check) : check_(std::move(check)) {}

void FolderChecks::start(const fs::path& path) {
  uint64_t ticket = 0;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->answer.reset();
    for (const auto& [waiting_ticket, waiting_path] : state_->waiting) {
      // Taking over the waiting ticket lets the running thread deliver the answer to this request.
      if (waiting_path == path) {
        state_->newest = waiting_ticket;
        return;
      }
    }
    ticket = state_->next_ticket++;
    state_->newest = ticket;
    state_->waiting.emplace(ticket, path);
  }
  const bool started = tasks_.try_run([check = check_, state = state_, ticket, path] {
    std::optional<fs::path> folder;
    try {
      folder = check(path);
    } catch (...) {
      folder.reset();  // a check that fails answers "not a folder"
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    state->waiting.erase(ticket);
    // If ticket 1 returns while newest is 2, its answer is dropped. After forget() newest is 0,
    // which matches no ticket, as they start at 1.
    if (state->newest == ticket) {
      state->answer = FolderAnswer{path, std::move(folder)};
      state->newest = 0;
      state->answered.notify_all();
    }
  });
  if (!started) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->waiting.erase(ticket);
    if (state_->newest == ticket) {
      state_->answer = FolderAnswer{path, std::nullopt};
      state_->newest = 0;
    }
  }
}

void FolderChecks::forget() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->newest = 0;
  state_->answer.reset();
}

bool FolderChecks::wait_for_answer(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // The condition is tested before blocking, so an answer already stored returns at once.
  return state_->answered.wait_for(lock, limit, [&] { return state_->answer.has_value(); });
}

std::optional<FolderAnswer> FolderChecks::take_answer() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::optional<FolderAnswer> answer = std::move(state_->answer);
  // A moved-from optional still holds a value; without the reset the answer would be handed out
  // twice.
  state_->answer.reset();
  return answer;
}

}  // namespace quorvane::gui
