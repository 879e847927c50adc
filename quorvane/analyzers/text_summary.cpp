#include "quorvane/analyzers/text_summary.h"

#include <optional>
#include <string>

#include "quorvane/analyzers/content_hashes.h"
#include "quorvane/errors.h"

namespace quorvane::analyzers {

TextHash::TextHash(std::string_view hex) {
  if (!valid(hex)) throw ValueError("文本摘要格式不正确");
  if (hex.empty()) return;
  for (size_t i = 0; i < bytes_.size(); ++i) {
    bytes_[i] = static_cast<unsigned char>(kHexDigits.find(hex[2 * i]) * 16 +
                                           kHexDigits.find(hex[2 * i + 1]));
  }
  present_ = true;
}

std::string TextHash::hex() const { return present_ ? hex_digits(bytes_) : ""; }

bool TextHash::valid(std::string_view hex) {
  return hex.empty() ||
         (hex.size() == 64 && hex.find_first_not_of(kHexDigits) == std::string_view::npos);
}

TextSummary summarize_for_analysis(std::string_view text) {
  TextSummary summary;
  summary.garbled = count_garbled(text);
  summary.sensitive_counts = count_sensitive_risks(text);
  if (const std::optional<Digest> digest = normalized_text_digest(text)) {
    summary.normalized_text_hash = TextHash(*digest);
  }
  return summary;
}

}  // namespace quorvane::analyzers
