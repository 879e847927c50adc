#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/parsers/readers.h"
#include "quorvane/parsers/text_collector.h"
#include "quorvane/parsers/text_in_pieces.h"
#include "quorvane/platform/platform.h"
#include "quorvane/text/codecs.h"
#include "quorvane/text/unicode.h"

namespace quorvane::parsers {

namespace {

constexpr const char* kEncodingIssue = "文字编码异常，建议重新保存文件";

// How many leading bytes decide whether a file is binary.
constexpr size_t kBinaryCheckBytes = 4096;

// The decodings tried, in order.
constexpr std::array<text::Encoding, 3> kEncodings = {
    text::Encoding::kUtf8, text::Encoding::kGb18030, text::Encoding::kUtf16};

// A zero byte among the first 4096 bytes marks a binary file, unless the data
// starts with a UTF-16 byte-order mark.
bool looks_binary(std::string_view prefix) {
  if (prefix.starts_with("\xFF\xFE") || prefix.starts_with("\xFE\xFF")) return false;
  return prefix.find('\0') < kBinaryCheckBytes;
}

// The bytes of `source` in pieces of kTextPieceBytes: held bytes are viewed
// where they are, a file's are read into a buffer.
class Pieces {
 public:
  explicit Pieces(const ByteSource& source) : source_(source) {
    if (source_.held_bytes() == nullptr) buffer_.resize(kTextPieceBytes);
  }

  // The piece at `offset`; shorter than kTextPieceBytes only at the end.
  std::string_view at(uint64_t offset) {
    if (const std::string* held = source_.held_bytes()) {
      return std::string_view(*held).substr(std::min<uint64_t>(offset, held->size()),
                                            kTextPieceBytes);
    }
    const size_t n = source_.read_at(offset, buffer_.data(), buffer_.size());
    return {buffer_.data(), n};
  }

 private:
  const ByteSource& source_;
  std::vector<char> buffer_;
};

}  // namespace

ParseResult read_text_in_pieces(const ByteSource& source, const std::function<void()>& restart,
                                const std::function<void(std::string_view)>& add) {
  // The check reads the first bytes alone, so a binary or sparse file is
  // refused without reading the rest.
  if (looks_binary(source.prefix(kBinaryCheckBytes))) return special_result(kEncodingIssue);
  Pieces pieces(source);
  std::string decoded;
  for (size_t attempt = 0; attempt < kEncodings.size(); ++attempt) {
    if (attempt > 0) restart();
    text::StreamDecoder decoder(kEncodings[attempt]);
    int64_t content_length = 0;
    bool valid = true;
    for (uint64_t offset = 0;;) {
      const std::string_view bytes = pieces.at(offset);
      // A file that changed after its first bytes were checked is checked
      // again.
      if (offset == 0 && looks_binary(bytes.substr(0, kBinaryCheckBytes))) {
        return special_result(kEncodingIssue);
      }
      const bool last = bytes.size() < kTextPieceBytes;
      decoded.clear();
      if (!decoder.add(bytes, last, decoded)) {
        valid = false;
        break;
      }
      content_length += text::count_content_characters(decoded);
      if (!decoded.empty()) add(decoded);
      offset += bytes.size();
      if (last) break;
    }
    if (!valid) continue;
    ParseResult result;
    result.status = models::DIRECT;
    result.content_length = content_length;
    return result;
  }
  return special_result(kEncodingIssue);
}

ParseResult parse_text(const std::filesystem::path& path, const ByteSource& source) {
  std::string text;
  ParseResult result = read_text_in_pieces(
      source, [&text] { text.clear(); },
      [&](std::string_view piece) {
        if (text.size() + piece.size() > kMaxTextBytes) {
          throw TextLimitError("文件内容过大：'" + platform::path_to_utf8(path) + "'");
        }
        text.append(piece);
      });
  if (result.status == models::DIRECT) result.text = std::move(text);
  return result;
}

}  // namespace quorvane::parsers
