/*
 * Keeps two stores under one lock, an ordered queue and a single progress slot, and moves the slot
 * into the queue ahead of other messages.
 */
#include "quorvane/gui/scan_messages.h"

#include <utility>

namespace quorvane::gui {

void MessageQueue::put(ScanMessage message) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto* progress = std::get_if<ScanProgress>(&message)) {
    // Reports of 10, 20 and 30 percent with no take between them leave only 30.
    if (!ended_) progress_ = std::move(*progress);
    return;
  }
  const bool job_end =
      std::holds_alternative<ScanComplete>(message) || std::holds_alternative<ScanFailure>(message);
  // ScanRefused and FolderRechecked skip this check, so a recheck still gets through after the job
  // has ended.
  if (job_end) {
    if (ended_) return;
    ended_ = true;
  }
  // The pending progress is older than this message, so it goes first.
  if (progress_) {
    messages_.emplace_back(std::move(*progress_));
    progress_.reset();
  }
  messages_.push_back(std::move(message));
}

std::optional<ScanMessage> MessageQueue::try_take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!messages_.empty()) {
    ScanMessage message = std::move(messages_.front());
    messages_.pop_front();
    return message;
  }
  if (!progress_) return std::nullopt;
  ScanMessage message = std::move(*progress_);
  progress_.reset();
  return message;
}

}  // namespace quorvane::gui
