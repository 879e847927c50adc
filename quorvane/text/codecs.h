// Strict decoders for the encodings plain-text files are read in.
//
// Each returns the decoded UTF-8 text, or nothing when any byte sequence is
// invalid for that encoding.

#ifndef QUORVANE_TEXT_CODECS_H_
#define QUORVANE_TEXT_CODECS_H_

#include <cstddef>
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

}  // namespace quorvane::text

#endif  // QUORVANE_TEXT_CODECS_H_
