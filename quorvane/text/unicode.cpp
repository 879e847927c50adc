#include "quorvane/text/unicode.h"

#include <unicode/bytestream.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "quorvane/errors.h"

namespace quorvane::text {
namespace {

// Length of a valid UTF-8 sequence starting with lead byte `b`, or 0 when `b`
// cannot start one.
int sequence_length(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Length of the valid UTF-8 sequence at `s[i]`, or 0 when it is invalid.
size_t valid_sequence_at(std::string_view s, size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const unsigned char b = p[i];
  const int n = sequence_length(b);
  if (n == 0 || i + n > s.size()) return 0;
  for (int k = 1; k < n; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) return 0;
  }
  if (n == 3) {
    if (b == 0xE0 && p[i + 1] < 0xA0) return 0;   // overlong
    if (b == 0xED && p[i + 1] >= 0xA0) return 0;  // surrogate
  } else if (n == 4) {
    if (b == 0xF0 && p[i + 1] < 0x90) return 0;   // overlong
    if (b == 0xF4 && p[i + 1] >= 0x90) return 0;  // above U+10FFFF
  }
  return static_cast<size_t>(n);
}

// Raises the failure for ICU status `status` met while doing `what`.
[[noreturn]] void throw_icu_failure(UErrorCode status, const char* what) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  throw UnicodeProcessingError(std::string(what) + "失败（" + u_errorName(status) + "）");
}

// ICU's normaliser, shared by every thread. It is fetched once, under the
// guard of a function-local static, so that every thread that uses it is
// ordered after the one that created it in a way the thread sanitizer can
// see (ICU's own once-only initialisation is not instrumented).
const icu::Normalizer2& nfkc_instance() {
  static const icu::Normalizer2* const kInstance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFKCInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
  }();
  if (kInstance == nullptr) throw MissingComponentError("缺少Unicode规范化数据");
  return *kInstance;
}

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The last position in (0, limit] of `s` (s.size() > limit) that lies
// before a code point for which `cut_before` holds, or 0 when there is none.
template <typename CutBefore>
size_t last_cut_within(std::string_view s, size_t limit, CutBefore cut_before) {
  size_t cut = limit;
  while (cut > 0 && is_continuation_byte(s[cut])) --cut;
  while (cut > 0) {
    size_t i = cut;
    if (cut_before(next_code_point(s, i))) break;
    --cut;
    while (cut > 0 && is_continuation_byte(s[cut])) --cut;
  }
  return cut;
}

[[noreturn]] void throw_no_cut(size_t piece_bytes) {
  throw TextLimitError("文本中有超过" + std::to_string(piece_bytes) + "字节无法分段的内容");
}

// Calls `process` on consecutive pieces of `s` of at most `max_piece` bytes
// that together make up `s`. Each cut lies before a code point for which
// `cut_before` holds, as far into the text as the piece size allows. Throws
// TextLimitError when a piece holds no such code point.
template <typename CutBefore, typename Process>
void for_each_piece(std::string_view s, size_t max_piece, CutBefore cut_before, Process process) {
  max_piece = std::clamp<size_t>(max_piece, 1, kMaxIcuPieceBytes);
  while (s.size() > max_piece) {
    const size_t cut = last_cut_within(s, max_piece, cut_before);
    if (cut == 0) throw_no_cut(max_piece);
    process(s.substr(0, cut));
    s.remove_prefix(cut);
  }
  process(s);
}

// True when every byte is ASCII, where most mappings are the identity or a
// simple byte transform.
bool all_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

char32_t next_code_point(std::string_view s, size_t& i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const unsigned char b = p[i];
  if (b < 0x80) {
    ++i;
    return b;
  }
  size_t n = valid_sequence_at(s, i);
  if (n == 0) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = 0;
  if (n == 2) {
    c = ((b & 0x1F) << 6) | (p[i + 1] & 0x3F);
  } else if (n == 3) {
    c = ((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
  } else {
    c = ((b & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) |
        (p[i + 3] & 0x3F);
  }
  i += n;
  return c;
}

void append_utf8(std::string& out, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::u32string to_u32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out.push_back(next_code_point(s, i));
  return out;
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

size_t length(std::string_view s) {
  size_t n = 0;
  for (char c : s) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

size_t byte_offset(std::string_view s, size_t index) {
  size_t i = 0;
  size_t cp = 0;
  while (i < s.size() && cp < index) {
    next_code_point(s, i);
    ++cp;
  }
  return i;
}

bool is_space(char32_t c) {
  if (c <= 0x20) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string trim(std::string_view s) {
  size_t begin = 0;
  size_t end = s.size();
  // Forward over leading white space.
  while (begin < end) {
    size_t i = begin;
    if (!is_space(next_code_point(s, i))) break;
    begin = i;
  }
  // Backward over trailing white space: step to the start of the last code
  // point, test it, and cut.
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    size_t i = start;
    if (!is_space(next_code_point(s, i)) || i != end) break;
    end = start;
  }
  return std::string(s.substr(begin, end - begin));
}

bool is_blank(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (!is_space(next_code_point(s, i))) return false;
  }
  return true;
}

bool is_content_char(char32_t c) {
  return (c >= 0x3400 && c <= 0x9FFF) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9');
}

int64_t count_content_characters(std::string_view s) {
  int64_t n = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) ++n;
      ++i;
    } else if (b >= 0xE3 && b <= 0xE9) {
      // U+3400–U+9FFF are exactly the three-byte sequences E3 90 80 through
      // E9 BF BF.
      size_t j = i;
      if (is_content_char(next_code_point(s, j))) ++n;
      i = j;
    } else {
      next_code_point(s, i);
    }
  }
  return n;
}

std::string nfkc(std::string_view s, size_t max_piece_bytes) {
  if (all_ascii(s)) return std::string(s);
  const icu::Normalizer2& n = nfkc_instance();
  std::string out;
  out.reserve(s.size());
  // Text on either side of a code point with a normalisation boundary
  // before it normalises independently, so the pieces give one pass's
  // result.
  const auto boundary = [&n](char32_t c) { return n.hasBoundaryBefore(static_cast<UChar32>(c)); };
  for_each_piece(s, max_piece_bytes, boundary, [&](std::string_view text) {
    const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    // Most text is already in normal form; checking is cheaper than
    // rewriting.
    if (n.isNormalizedUTF8(piece, status) && U_SUCCESS(status)) {
      out.append(text);
      return;
    }
    status = U_ZERO_ERROR;
    icu::StringByteSink<std::string> sink(&out);
    n.normalizeUTF8(0, piece, sink, nullptr, status);
    if (U_FAILURE(status)) throw_icu_failure(status, "Unicode规范化");
  });
  return out;
}

namespace {

using CaseMapFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t,
                                    UErrorCode*);

// Runs an ICU case mapping directly on UTF-8, piece by piece, growing the
// output as needed. The pieces are cut before code points for which
// `cut_before` holds.
template <typename CutBefore>
std::string map_case(std::string_view s, const char* locale, uint32_t options,
                     CaseMapFunction function, size_t max_piece, CutBefore cut_before) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> map(ucasemap_open(locale, options, &status),
                                                     ucasemap_close);
  if (U_FAILURE(status)) throw MissingComponentError("缺少Unicode大小写数据");
  std::string out;
  std::string mapped;
  for_each_piece(s, max_piece, cut_before, [&](std::string_view piece) {
    mapped.resize(piece.size() + piece.size() / 2 + 16);
    for (int attempt = 0;; ++attempt) {
      status = U_ZERO_ERROR;
      const int32_t n = function(map.get(), mapped.data(), static_cast<int32_t>(mapped.size()),
                                 piece.data(), static_cast<int32_t>(piece.size()), &status);
      if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
        mapped.resize(static_cast<size_t>(n));
        continue;
      }
      if (U_FAILURE(status)) throw_icu_failure(status, "Unicode大小写转换");
      out.append(mapped, 0, static_cast<size_t>(n));
      return;
    }
  });
  return out;
}

// Full case folding maps each code point on its own: any cut gives the same
// result.
bool any_code_point(char32_t) { return true; }

// Lower-casing looks at the letters around a capital sigma, past
// case-ignorable characters (apostrophes, marks); a character that is
// neither cased nor case-ignorable (a space, a digit, an ideograph) ends that
// context on both sides.
bool ends_case_context(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  return !u_hasBinaryProperty(u, UCHAR_CASED) && !u_hasBinaryProperty(u, UCHAR_CASE_IGNORABLE);
}

}  // namespace

std::string casefold(std::string_view s, size_t max_piece_bytes) {
  if (all_ascii(s)) {
    std::string out(s);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  return map_case(s, "", U_FOLD_CASE_DEFAULT, ucasemap_utf8FoldCase, max_piece_bytes,
                  any_code_point);
}

std::string nfkc_casefold(std::string_view s) { return casefold(nfkc(s)); }

void nfkc_casefold_pieces(std::string_view s, const std::function<void(std::string_view)>& sink,
                          size_t piece_bytes) {
  piece_bytes = std::clamp<size_t>(piece_bytes, 1, kMaxIcuPieceBytes);
  const icu::Normalizer2& n = nfkc_instance();
  const auto boundary = [&n](char32_t c) { return n.hasBoundaryBefore(static_cast<UChar32>(c)); };
  while (!s.empty()) {
    size_t cut = s.size();
    if (s.size() > piece_bytes) {
      cut = last_cut_within(s, piece_bytes, boundary);
      // No boundary before the aim: run on to the first one after it.
      for (size_t i = piece_bytes; cut == 0 && i < s.size();) {
        while (i < s.size() && is_continuation_byte(s[i])) ++i;
        if (i > kMaxIcuPieceBytes) throw_no_cut(kMaxIcuPieceBytes);
        if (i == s.size()) {
          cut = i;
          break;
        }
        size_t next = i;
        if (boundary(next_code_point(s, next))) cut = i;
        i = next;
      }
      if (cut == 0) cut = s.size();
    }
    sink(casefold(nfkc(s.substr(0, cut))));
    s.remove_prefix(cut);
  }
}

size_t back_code_points(std::string_view s, size_t offset, size_t n) {
  for (; n > 0 && offset > 0; --n) {
    do {
      --offset;
    } while (offset > 0 && is_continuation_byte(s[offset]));
  }
  return offset;
}

size_t forward_code_points(std::string_view s, size_t offset, size_t n) {
  for (; n > 0 && offset < s.size(); --n) {
    do {
      ++offset;
    } while (offset < s.size() && is_continuation_byte(s[offset]));
  }
  return offset;
}

NfkcCasefoldStream::NfkcCasefoldStream(std::function<void(std::string_view)> sink)
    : sink_(std::move(sink)) {}

void NfkcCasefoldStream::add(std::string_view piece) {
  // A long piece is taken in parts, so the text held and folded at once
  // stays near kNfkcStreamPieceBytes.
  while (piece.size() > kNfkcStreamPieceBytes) {
    size_t take = kNfkcStreamPieceBytes;
    while (take > 0 && is_continuation_byte(piece[take])) --take;
    if (take == 0) break;
    add(piece.substr(0, take));
    piece.remove_prefix(take);
  }
  held_.append(piece);
  if (held_.size() < kNfkcStreamPieceBytes) return;
  const icu::Normalizer2& n = nfkc_instance();
  // The last code point stays: what follows may still attach to it.
  const size_t cut = last_cut_within(held_, held_.size() - 1, [&n](char32_t c) {
    return n.hasBoundaryBefore(static_cast<UChar32>(c));
  });
  if (cut == 0) {
    if (held_.size() > kMaxIcuPieceBytes) throw_no_cut(kMaxIcuPieceBytes);
    return;
  }
  sink_(casefold(nfkc(std::string_view(held_).substr(0, cut))));
  held_.erase(0, cut);
}

void NfkcCasefoldStream::finish() {
  if (!held_.empty()) sink_(casefold(nfkc(held_)));
  held_.clear();
}

std::string lower(std::string_view s, size_t max_piece_bytes) {
  if (all_ascii(s)) return casefold(s);
  return map_case(s, "", 0, ucasemap_utf8ToLower, max_piece_bytes, ends_case_context);
}

const char* general_category(char32_t c) {
  static const char* const kNames[U_CHAR_CATEGORY_COUNT] = {
      "Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Me", "Mc", "Nd", "Nl", "No", "Zs", "Zl", "Zp",
      "Cc", "Cf", "Co", "Cs", "Pd", "Ps", "Pe", "Pc", "Po", "Sm", "Sc", "Sk", "So", "Pi", "Pf"};
  const int8_t type = u_charType(static_cast<UChar32>(c));
  if (type < 0 || type >= U_CHAR_CATEGORY_COUNT) return "Cn";
  return kNames[type];
}

bool is_decimal_digit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

int decimal_value(char32_t c) {
  if (!is_decimal_digit(c)) return -1;
  return u_charDigitValue(static_cast<UChar32>(c));
}

std::string sanitize_utf8(std::string_view bytes) {
  // Nearly every text is valid: checked first, it is copied in one piece.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = valid_sequence_at(bytes, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t n = valid_sequence_at(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string group_thousands(int64_t value) {
  const bool negative = value < 0;
  // Work on the unsigned magnitude so INT64_MIN is safe.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return negative ? "-" + out : out;
}

}  // namespace quorvane::text
