// Strict decoders for the encodings plain-text files are read in.
//
// Each returns the decoded UTF-8 text, or nothing when any byte sequence is
// invalid for that encoding.

#ifndef QUORVANE_TEXT_CODECS_H_
#define QUORVANE_TEXT_CODECS_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quorvane/text/unicode.h"

namespace quorvane::text {

// UTF-8; one leading byte-order mark EF BB BF is dropped. Surrogate code
// points and overlong forms are invalid.
std::optional<std::string> decode_utf8(std::string_view bytes);

// GB18030, including its four-byte sequences. Data of any length is
// decoded; `max_piece_bytes`, the most bytes handed to the converter at
// once, is for tests of the cutting.
std::optional<std::string> decode_gb18030(std::string_view bytes,
                                          size_t max_piece_bytes = kMaxIcuPieceBytes);

// UTF-16: a leading byte-order mark chooses the byte order and is dropped;
// without one the data is little-endian. Odd length and unpaired surrogates
// are invalid.
std::optional<std::string> decode_utf16(std::string_view bytes);

enum class Encoding { kUtf8, kGb18030, kUtf16 };

// One of the strict decodings above over data that arrives in pieces cut
// anywhere: the pieces of text it gives, joined, are what the decoding of
// the joined data gives, and it fails exactly where that would fail. Holds
// no more than the few bytes of a sequence cut between two pieces.
class StreamDecoder {
 public:
  explicit StreamDecoder(Encoding encoding);
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  // Decodes `bytes`, the next piece of the data (`last` when nothing
  // follows), and appends the UTF-8 of every code point it completes to
  // `out`. False once the data is invalid; the decoder is then done.
  bool add(std::string_view bytes, bool last, std::string& out);

 private:
  bool add_utf8(std::string_view bytes, bool last, std::string& out);
  bool add_gb18030(std::string_view bytes, bool last, std::string& out);
  bool add_utf16(std::string_view bytes, bool last, std::string& out);

  Encoding encoding_;
  struct Converter;
  std::unique_ptr<Converter> converter_;  // GB18030 only
  std::string carried_;                   // the start of a cut sequence
  char32_t pending_high_ = 0;             // a surrogate waiting for its pair
  bool at_start_ = true;                  // no byte decoded yet
  bool big_endian_ = false;
  bool failed_ = false;
};

}  // namespace quorvane::text

#endif  // QUORVANE_TEXT_CODECS_H_
