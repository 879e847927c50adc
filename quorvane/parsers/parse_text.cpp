#include <optional>

#include "quorvane/parsers/parse_document.h"
#include "quorvane/parsers/read_file.h"
#include "quorvane/text/codecs.h"
#include "quorvane/text/unicode.h"

namespace quorvane {

namespace {

constexpr const char* kEncodingIssue = "文字编码异常，建议重新保存文件";

// A zero byte among the first 4096 bytes marks a binary file, unless the data
// starts with a UTF-16 byte-order mark.
bool looks_binary(const std::string& data) {
  if (data.starts_with("\xFF\xFE") || data.starts_with("\xFE\xFF")) return false;
  return data.find('\0') < 4096;
}

}  // namespace

ParseResult parse_text(const std::filesystem::path& path) {
  const std::string data = read_file_bytes(path);
  if (looks_binary(data)) return special_result(kEncodingIssue);
  std::optional<std::string> decoded = text::decode_utf8(data);
  if (!decoded) decoded = text::decode_gb18030(data);
  if (!decoded) decoded = text::decode_utf16(data);
  if (!decoded) return special_result(kEncodingIssue);
  ParseResult result;
  result.status = DIRECT;
  result.content_length = text::count_content_characters(*decoded);
  result.text = std::move(*decoded);
  return result;
}

}  // namespace quorvane
