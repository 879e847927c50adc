#include "quorvane/text/codecs.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <memory>

#include "quorvane/text/unicode.h"

namespace quorvane::text {

std::optional<std::string> decode_utf8(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (!is_valid_utf8(bytes)) return std::nullopt;
  return std::string(bytes);
}

std::optional<std::string> decode_gb18030(std::string_view bytes, size_t max_piece_bytes) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> conv(ucnv_open("gb18030", &status),
                                                          ucnv_close);
  if (U_FAILURE(status)) return std::nullopt;
  // Stop at the first invalid or unmappable sequence instead of substituting.
  ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;

  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  const char* source = bytes.data();
  const char* const end = bytes.data() + bytes.size();
  // The converter refuses more than 2 GiB of input at once; it keeps its
  // state between calls, so the input may be cut anywhere.
  max_piece_bytes = std::clamp<size_t>(max_piece_bytes, 1, kMaxIcuPieceBytes);
  const char* piece_end = source + std::min(bytes.size(), max_piece_bytes);
  UChar buffer[4096] = {};
  UChar pending_high = 0;
  for (;;) {
    UChar* target = buffer;
    status = U_ZERO_ERROR;
    const bool last = piece_end == end;
    ucnv_toUnicode(conv.get(), &target, buffer + 4096, &source, piece_end, nullptr, last, &status);
    for (UChar* p = buffer; p < target; ++p) {
      const UChar u = *p;
      if (pending_high != 0) {
        if (u >= 0xDC00 && u <= 0xDFFF) {
          append_utf8(out, 0x10000 + ((pending_high - 0xD800) << 10) + (u - 0xDC00));
          pending_high = 0;
          continue;
        }
        return std::nullopt;
      }
      if (u >= 0xD800 && u <= 0xDBFF) {
        pending_high = u;
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        return std::nullopt;
      } else {
        append_utf8(out, u);
      }
    }
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(status)) return std::nullopt;
    if (last) break;
    piece_end = source + std::min<size_t>(end - source, max_piece_bytes);
  }
  if (pending_high != 0) return std::nullopt;
  return out;
}

std::optional<std::string> decode_utf16(std::string_view bytes) {
  bool big_endian = false;
  if (bytes.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    if (b0 == 0xFF && b1 == 0xFE) {
      bytes.remove_prefix(2);
    } else if (b0 == 0xFE && b1 == 0xFF) {
      big_endian = true;
      bytes.remove_prefix(2);
    }
  }
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t k) -> char32_t {
    return big_endian ? (p[2 * k] << 8) | p[2 * k + 1] : (p[2 * k + 1] << 8) | p[2 * k];
  };
  for (size_t k = 0; k < units; ++k) {
    const char32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (k + 1 >= units) return std::nullopt;
      const char32_t low = unit(k + 1);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
      ++k;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return std::nullopt;
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace quorvane::text
