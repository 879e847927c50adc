#include "quorvane/gui/scan_messages.h"

#include <utility>

namespace quorvane::gui {

void MessageQueue::put(ScanMessage message) {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.push_back(std::move(message));
}

std::optional<ScanMessage> MessageQueue::try_take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (messages_.empty()) return std::nullopt;
  ScanMessage message = std::move(messages_.front());
  messages_.pop_front();
  return message;
}

}  // namespace quorvane::gui
