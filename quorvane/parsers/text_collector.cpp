/*
 * Joins the parts of a document's text into one string, trimmed and one after another on new
 * lines, under a byte limit. Added parts wait in a batch that is normalised once full; finish must
 * be called to flush the rest and take the text.
 */
#include "quorvane/parsers/text_collector.h"

#include <string>
#include <string_view>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/text/unicode.h"

namespace quorvane::parsers {

namespace {

// Parts normalised together. Normalising batch by batch gives the same text
// as normalising the whole list at once, because normalised texts neither
// begin nor end with white space.
constexpr size_t kBatchSize = 4096;

[[noreturn]] void throw_text_limit(uint64_t max_bytes) {
  throw TextLimitError("文档文字超过" + std::to_string(max_bytes >> 20) + " MiB上限");
}

}  // namespace

// Blank parts leave no empty line: " a ", "" and "b" give "a\nb".
std::string normalize_text(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    std::string stripped = text::trim(part);
    if (stripped.empty()) continue;
    if (!out.empty()) out.push_back('\n');
    out += stripped;
  }
  return out;
}

void check_text_bytes(uint64_t bytes, uint64_t max_bytes) {
  if (bytes > max_bytes) {
    throw_text_limit(max_bytes);
  }
}

void append_bounded(std::string& text, std::string_view piece, uint64_t max_bytes) {
  check_text_bytes(uint64_t{text.size()} + piece.size(), max_bytes);
  text.append(piece);
}

void TextCollector::check_room(uint64_t pending_bytes) const {
  check_text_bytes(added_bytes_ + pending_bytes, max_bytes_);
}

void TextCollector::add(std::string part) {
  // Sizes count before trimming, so white space that is later dropped uses up the limit too.
  added_bytes_ += part.size();
  check_text_bytes(added_bytes_, max_bytes_);
  pending_.push_back(std::move(part));
  if (pending_.size() >= kBatchSize) {
    flush();
  }
}

void TextCollector::flush() {
  const std::string batch = normalize_text(pending_);
  pending_.clear();
  // A batch of blank parts must return before the separator is added, or the text would gain an
  // empty line.
  if (batch.empty()) {
    return;
  }
  if (!text_.empty()) {
    text_.push_back('\n');
  }
  text_ += batch;
}

std::string TextCollector::finish() {
  flush();
  return std::exchange(text_, std::string());
}

}  // namespace quorvane::parsers
