#include "quorvane/analyzers/text_summary_stream.h"

#include <optional>

#include "quorvane/text/unicode.h"

namespace quorvane::analyzers {

void TextSummaryStream::add(std::string_view piece) {
  const GarbledCount garbled = count_garbled(piece);
  garbled_.considered += garbled.considered;
  garbled_.suspicious += garbled.suspicious;
  content_characters_ += text::count_content_characters(piece);
  risks_.add(piece);
  digest_.add(piece);
}

TextSummary TextSummaryStream::finish() {
  TextSummary summary;
  summary.garbled = garbled_;
  summary.sensitive_counts = risks_.finish();
  if (const std::optional<Digest> digest = digest_.finish()) {
    summary.normalized_text_hash = TextHash(*digest);
  }
  return summary;
}

}  // namespace quorvane::analyzers
