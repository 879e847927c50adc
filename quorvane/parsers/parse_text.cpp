#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quorvane/errors.h"
#include "quorvane/parsers/readers.h"
#include "quorvane/parsers/text_collector.h"
#include "quorvane/platform/platform.h"
#include "quorvane/text/codecs.h"
#include "quorvane/text/unicode.h"

namespace quorvane::parsers {

namespace {

constexpr const char* kEncodingIssue = "文字编码异常，建议重新保存文件";

// How many leading bytes decide whether a file is binary.
constexpr size_t kBinaryCheckBytes = 4096;

// Decoded text is at least half the size of its bytes (UTF-16 of ASCII), so
// a file of more bytes than this holds more text than a reader keeps.
constexpr uint64_t kMaxTextFileBytes = 2 * kMaxTextBytes;

// A zero byte among the first 4096 bytes marks a binary file, unless the data
// starts with a UTF-16 byte-order mark.
bool looks_binary(std::string_view prefix) {
  if (prefix.starts_with("\xFF\xFE") || prefix.starts_with("\xFE\xFF")) return false;
  return prefix.find('\0') < kBinaryCheckBytes;
}

}  // namespace

ParseResult parse_text(const std::filesystem::path& path, const ByteSource& source) {
  // The check reads the first bytes alone, so a binary or sparse file is
  // refused without reading the rest.
  if (looks_binary(source.prefix(kBinaryCheckBytes))) return special_result(kEncodingIssue);
  std::string storage;
  const std::string_view data = source.whole(storage, path, kMaxTextFileBytes);
  // A file that changed after its first bytes were checked is checked again.
  if (looks_binary(data.substr(0, kBinaryCheckBytes))) return special_result(kEncodingIssue);
  std::optional<std::string> decoded = text::decode_utf8(data);
  if (!decoded) decoded = text::decode_gb18030(data);
  if (!decoded) decoded = text::decode_utf16(data);
  if (!decoded) return special_result(kEncodingIssue);
  if (decoded->size() > kMaxTextBytes) {
    throw TextLimitError("文件内容过大：'" + platform::path_to_utf8(path) + "'");
  }
  ParseResult result;
  result.status = models::DIRECT;
  result.content_length = text::count_content_characters(*decoded);
  result.text = std::move(*decoded);
  return result;
}

}  // namespace quorvane::parsers
