/*
 * Turns reader requests and replies into bytes and back; it does no input or output itself. An
 * encoder builds the whole payload first, because the header in front of it states its length. A
 * receiver calls decode_header first, uses the returned length to obtain the payload, then hands
 * exactly that payload to decode_request or decode_reply. Fields carry no tags, so each encoder
 * and its decoder must handle the same fields in the same order.
 */
#include "quorvane/scanner/reader_protocol.h"

#include <cstring>

#include "quorvane/errors.h"
#include "quorvane/models/vocabulary.h"

namespace quorvane::scanner {

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'R', 'D'};

// Shifting fixes the byte order whatever the machine's own is: 4 is written as 04 00 00 00.
void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void put_u64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The length prefix lets the bytes hold any value, zeros included; "abc" takes 8 + 3 = 11 bytes.
void put_bytes(std::string& out, std::string_view bytes) {
  put_u64(out, bytes.size());
  out.append(bytes);
}

std::string frame(FrameKind kind, const std::string& payload) {
  std::string out(kMagic, sizeof kMagic);
  put_u32(out, kReaderProtocolVersion);
  put_u32(out, static_cast<uint32_t>(kind));
  put_u64(out, payload.size());
  return out + payload;
}

// Reads a payload front to back; any read past its end, or bytes left over
// at the end, make it malformed.
class Payload {
 public:
  explicit Payload(std::string_view data) : data_(data) {}

  uint64_t u64() {
    need(8);
    uint64_t v = 0;
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended over the
    // higher bytes.
    for (int i = 0; i < 8; ++i)
      v |= uint64_t{static_cast<unsigned char>(data_[pos_ + i])} << (8 * i);
    pos_ += 8;
    return v;
  }
  // A negative number survives the trip through uint64_t, so callers must check the sign
  // themselves.
  int64_t i64() { return static_cast<int64_t>(u64()); }
  std::string bytes() {
    const uint64_t size = u64();
    // Must come before the cast and substr, which would quietly shorten an oversized length
    // instead of refusing it.
    need(size);
    std::string out(data_.substr(pos_, static_cast<size_t>(size)));
    pos_ += static_cast<size_t>(size);
    return out;
  }
  void finish() const {
    if (pos_ != data_.size()) fail();
  }

 private:
  // pos_ never passes the end, so the subtraction cannot wrap; pos_ + n could, for a huge n.
  void need(uint64_t n) const {
    if (n > data_.size() - pos_) fail();
  }
  [[noreturn]] static void fail() { throw ValueError("读取进程的回复格式不正确"); }

  std::string_view data_;
  size_t pos_ = 0;
};

// The path's native units as raw bytes, with no text conversion that could alter a name. Two units
// take 4 bytes where a unit is 2 bytes wide.
std::string path_bytes(const std::filesystem::path& path) {
  const auto& native = path.native();
  return std::string(reinterpret_cast<const char*>(native.data()),
                     native.size() * sizeof(native[0]));
}

}  // namespace

std::string encode_request(const ReadRequest& request) {
  std::string payload;
  put_bytes(payload, path_bytes(request.path));
  put_u64(payload, static_cast<uint64_t>(request.content));
  put_u64(payload, request.content_size);
  put_u64(payload, request.passed_file);
  return frame(FrameKind::kRequest, payload);
}

std::string encode_reply(const FileReading& reading) {
  const parsers::ParseResult& result = reading.parsed;
  const analyzers::TextSummary& summary = reading.summary;
  std::string payload;
  put_bytes(payload, result.status);
  put_u64(payload, static_cast<uint64_t>(result.content_length));
  put_u64(payload, static_cast<uint64_t>(result.document_scale));
  put_bytes(payload, result.scale_unit);
  put_bytes(payload, result.issue);
  put_u64(payload, result.layout_warnings.size());
  for (const std::string& warning : result.layout_warnings) put_bytes(payload, warning);
  put_u64(payload, static_cast<uint64_t>(summary.garbled.considered));
  put_u64(payload, static_cast<uint64_t>(summary.garbled.suspicious));
  // No element count is written here or for the keyword counts: the decoder relies on its own
  // arrays having the same sizes.
  for (const int64_t count : summary.sensitive_counts)
    put_u64(payload, static_cast<uint64_t>(count));
  put_bytes(payload, summary.normalized_text_hash.hex());
  for (const int32_t count : summary.body_keyword_counts) {
    put_u64(payload, static_cast<uint64_t>(static_cast<int64_t>(count)));
  }
  return frame(FrameKind::kReply, payload);
}

uint64_t decode_header(std::string_view header, FrameKind kind) {
  // The size is checked first, so that memcmp and substr(4) stay within the header.
  if (header.size() != kFrameHeaderSize || std::memcmp(header.data(), kMagic, 4) != 0) {
    throw ValueError("读取进程的回复格式不正确");
  }
  Payload fields(header.substr(4));
  // Reads two 32-bit fields at once, the version in the low half since it was written first:
  // version 4 and kind 2 give 0x0000000200000004.
  const uint64_t version_and_kind = fields.u64();
  const uint64_t length = fields.u64();
  if ((version_and_kind & 0xFFFFFFFF) != kReaderProtocolVersion ||
      (version_and_kind >> 32) != static_cast<uint32_t>(kind) ||
      length > (kind == FrameKind::kReply ? kMaxReplyPayload : kMaxPayload)) {
    throw ValueError("读取进程的回复格式不正确");
  }
  return length;
}

ReadRequest decode_request(std::string_view payload) {
  Payload in(payload);
  const std::string bytes = in.bytes();
  const uint64_t content = in.u64();
  const uint64_t content_size = in.u64();
  const uint64_t passed_file = in.u64();
  in.finish();
  using Char = std::filesystem::path::value_type;
  // An unknown content value matches no alternative, so the cast to RequestContent below only
  // meets declared values.
  const bool fields_fit =
      (content == static_cast<uint64_t>(RequestContent::kPath) && content_size == 0 &&
       passed_file == 0) ||
      (content == static_cast<uint64_t>(RequestContent::kBytes) && content_size <= kMaxPayload &&
       passed_file == 0) ||
      (content == static_cast<uint64_t>(RequestContent::kPassedFile) && content_size == 0);
  // A length that is no whole number of path units is refused, as 5 bytes would be with 2-byte
  // units; the division below would drop the remainder.
  if (bytes.size() % sizeof(Char) != 0 || !fields_fit) throw ValueError("读取请求格式不正确");
  std::basic_string<Char> native(bytes.size() / sizeof(Char), Char{});
  std::memcpy(native.data(), bytes.data(), bytes.size());
  return ReadRequest{std::filesystem::path(native), static_cast<RequestContent>(content),
                     content_size, passed_file};
}

FileReading decode_reply(std::string_view payload) {
  Payload in(payload);
  FileReading reading;
  parsers::ParseResult& result = reading.parsed;
  analyzers::TextSummary& summary = reading.summary;
  result.status = in.bytes();
  result.content_length = in.i64();
  result.document_scale = in.i64();
  result.scale_unit = in.bytes();
  result.issue = in.bytes();
  const uint64_t warnings = in.u64();
  // Each warning takes at least its 8-byte length, so the count is bounded
  // by the payload before anything is reserved.
  if (warnings > payload.size() / 8) throw ValueError("读取进程的回复格式不正确");
  for (uint64_t i = 0; i < warnings; ++i) result.layout_warnings.push_back(in.bytes());
  summary.garbled.considered = in.i64();
  summary.garbled.suspicious = in.i64();
  // Range failures are gathered here and thrown once, after every field has been read.
  bool counts_valid = summary.garbled.considered >= 0 && summary.garbled.suspicious >= 0;
  for (int64_t& count : summary.sensitive_counts) {
    count = in.i64();
    counts_valid = counts_valid && count >= 0;
  }
  const std::string hash = in.bytes();
  for (int32_t& count : summary.body_keyword_counts) {
    const int64_t value = in.i64();
    // Checked at 64 bits, before narrowing: 4294967296 would become 0 and pass for a valid count.
    counts_valid = counts_valid && value >= 0 && value <= INT32_MAX;
    count = static_cast<int32_t>(value);
  }
  in.finish();
  // The hash text is validated here, before a TextHash is made from it.
  if ((result.status != models::DIRECT && result.status != models::SPECIAL &&
       result.status != models::UNAVAILABLE) ||
      result.content_length < 0 || result.document_scale < 0 || !counts_valid ||
      !analyzers::TextHash::valid(hash)) {
    throw ValueError("读取进程的回复格式不正确");
  }
  summary.normalized_text_hash = analyzers::TextHash(hash);
  return reading;
}

}  // namespace quorvane::scanner
