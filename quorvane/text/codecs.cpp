#include "quorvane/text/codecs.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <memory>

#include "quorvane/text/unicode.h"

namespace quorvane::text {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Appends the UTF-8 of UTF-16 unit `u` to `out`; a high surrogate waits in
// `pending_high` for the low one after it. False for an unpaired surrogate.
bool append_utf16_unit(char32_t u, char32_t& pending_high, std::string& out) {
  if (pending_high != 0) {
    if (!is_low_surrogate(u)) return false;
    append_utf8(out, 0x10000 + ((pending_high - 0xD800) << 10) + (u - 0xDC00));
    pending_high = 0;
  } else if (is_high_surrogate(u)) {
    pending_high = u;
  } else if (is_low_surrogate(u)) {
    return false;
  } else {
    append_utf8(out, u);
  }
  return true;
}

// The number of bytes the UTF-8 sequence led by `lead` takes; 1 for a byte
// that cannot lead one (the check of the whole sequence refuses it).
size_t utf8_sequence_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Where the sequence cut off at the end of `bytes` starts, or bytes.size()
// when the last sequence is whole.
size_t cut_sequence_start(std::string_view bytes) {
  const size_t n = bytes.size();
  for (size_t back = 1; back <= std::min<size_t>(4, n); ++back) {
    const auto c = static_cast<unsigned char>(bytes[n - back]);
    if ((c & 0xC0) == 0x80) continue;
    return utf8_sequence_length(c) > back ? n - back : n;
  }
  return n;
}

// Runs `add` over `bytes` in pieces of at most `max_piece_bytes`.
std::optional<std::string> decode_in_pieces(Encoding encoding, std::string_view bytes,
                                            size_t max_piece_bytes) {
  StreamDecoder decoder(encoding);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  max_piece_bytes = std::clamp<size_t>(max_piece_bytes, 1, kMaxIcuPieceBytes);
  do {
    const size_t take = std::min(bytes.size(), max_piece_bytes);
    if (!decoder.add(bytes.substr(0, take), take == bytes.size(), out)) return std::nullopt;
    bytes.remove_prefix(take);
  } while (!bytes.empty());
  return out;
}

}  // namespace

struct StreamDecoder::Converter {
  std::unique_ptr<UConverter, void (*)(UConverter*)> handle{nullptr, ucnv_close};
};

std::optional<std::string> decode_utf8(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  if (!is_valid_utf8(bytes)) return std::nullopt;
  return std::string(bytes);
}

std::optional<std::string> decode_gb18030(std::string_view bytes, size_t max_piece_bytes) {
  return decode_in_pieces(Encoding::kGb18030, bytes, max_piece_bytes);
}

std::optional<std::string> decode_utf16(std::string_view bytes) {
  return decode_in_pieces(Encoding::kUtf16, bytes, kMaxIcuPieceBytes);
}

StreamDecoder::StreamDecoder(Encoding encoding)
    : encoding_(encoding), converter_(std::make_unique<Converter>()) {
  if (encoding_ != Encoding::kGb18030) return;
  UErrorCode status = U_ZERO_ERROR;
  converter_->handle.reset(ucnv_open("gb18030", &status));
  // Stop at the first invalid or unmappable sequence instead of substituting.
  if (U_SUCCESS(status)) {
    ucnv_setToUCallBack(converter_->handle.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr,
                        nullptr, &status);
  }
  if (U_FAILURE(status)) failed_ = true;
}

StreamDecoder::~StreamDecoder() = default;

bool StreamDecoder::add(std::string_view bytes, bool last, std::string& out) {
  if (failed_) return false;
  bool ok = false;
  switch (encoding_) {
    case Encoding::kUtf8:
      ok = add_utf8(bytes, last, out);
      break;
    case Encoding::kGb18030:
      ok = add_gb18030(bytes, last, out);
      break;
    case Encoding::kUtf16:
      ok = add_utf16(bytes, last, out);
      break;
  }
  failed_ = !ok;
  return ok;
}

bool StreamDecoder::add_utf8(std::string_view bytes, bool last, std::string& out) {
  std::string joined;
  if (!carried_.empty()) {
    joined = carried_ + std::string(bytes);
    bytes = joined;
    carried_.clear();
  }
  if (at_start_) {
    // The byte-order mark is told only once three bytes are in.
    if (bytes.size() < kUtf8Mark.size() && !last && kUtf8Mark.starts_with(bytes)) {
      carried_ = bytes;
      return true;
    }
    if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
    at_start_ = false;
  }
  const size_t whole = last ? bytes.size() : cut_sequence_start(bytes);
  if (!is_valid_utf8(bytes.substr(0, whole))) return false;
  out.append(bytes.substr(0, whole));
  carried_ = bytes.substr(whole);
  return true;
}

bool StreamDecoder::add_gb18030(std::string_view bytes, bool last, std::string& out) {
  // The converter keeps a cut sequence between calls itself, and refuses
  // more than 2 GiB at once.
  const char* source = bytes.data();
  const char* const end = bytes.data() + bytes.size();
  UChar buffer[4096] = {};
  for (;;) {
    const char* const piece_end = source + std::min<size_t>(end - source, kMaxIcuPieceBytes);
    const bool flush = last && piece_end == end;
    UChar* target = buffer;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(converter_->handle.get(), &target, buffer + 4096, &source, piece_end, nullptr,
                   flush, &status);
    for (UChar* p = buffer; p < target; ++p) {
      if (!append_utf16_unit(*p, pending_high_, out)) return false;
    }
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(status)) return false;
    if (source == end) break;
  }
  return !last || pending_high_ == 0;
}

bool StreamDecoder::add_utf16(std::string_view bytes, bool last, std::string& out) {
  std::string joined;
  if (!carried_.empty()) {
    joined = carried_ + std::string(bytes);
    bytes = joined;
    carried_.clear();
  }
  if (at_start_) {
    if (bytes.size() < 2 && !last) {
      carried_ = bytes;
      return true;
    }
    if (bytes.starts_with("\xFF\xFE")) {
      bytes.remove_prefix(2);
    } else if (bytes.starts_with("\xFE\xFF")) {
      big_endian_ = true;
      bytes.remove_prefix(2);
    }
    at_start_ = false;
  }
  if (last && bytes.size() % 2 != 0) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t units = bytes.size() / 2;
  out.reserve(out.size() + units * 3);
  for (size_t k = 0; k < units; ++k) {
    const char32_t u =
        big_endian_ ? (p[2 * k] << 8) | p[2 * k + 1] : (p[2 * k + 1] << 8) | p[2 * k];
    if (!append_utf16_unit(u, pending_high_, out)) return false;
  }
  carried_ = bytes.substr(2 * units);
  return !last || pending_high_ == 0;
}

}  // namespace quorvane::text
