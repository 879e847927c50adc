#include "quorvane/parsers/ooxml/text_parts.h"

#include <string>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/parsers/parse_document.h"

namespace quorvane::ooxml {

namespace {

// Parts normalised together. Normalising batch by batch gives the same text
// as normalising the whole list at once, because normalised texts neither
// begin nor end with white space.
constexpr size_t kBatchSize = 4096;

}  // namespace

void TextParts::add(std::string part) {
  added_bytes_ += part.size();
  if (added_bytes_ > max_bytes_) {
    throw TextLimitError("文档文字超过" + std::to_string(max_bytes_ >> 20) + " MiB上限");
  }
  pending_.push_back(std::move(part));
  if (pending_.size() >= kBatchSize) {
    flush();
  }
}

void TextParts::flush() {
  const std::string batch = normalize_text(pending_);
  pending_.clear();
  if (batch.empty()) {
    return;
  }
  if (!text_.empty()) {
    text_.push_back('\n');
  }
  text_ += batch;
}

std::string TextParts::finish() {
  flush();
  return std::exchange(text_, std::string());
}

}  // namespace quorvane::ooxml
