// Plain text read as a stream: the decoding of a plain-text file handed on
// in pieces, so that a file of any size is read with bounded memory.

#ifndef QUORVANE_PARSERS_TEXT_IN_PIECES_H_
#define QUORVANE_PARSERS_TEXT_IN_PIECES_H_

#include <cstddef>
#include <functional>
#include <string_view>

#include "quorvane/parsers/byte_source.h"
#include "quorvane/parsers/parse_result.h"

namespace quorvane::parsers {

// The bytes read and decoded at a time.
inline constexpr size_t kTextPieceBytes = size_t{1} << 20;

// Reads the plain-text file in `source` as parse_text() does (the binary
// check, then UTF-8, GB18030 and UTF-16 tried in turn, each strict), but
// hands the decoded text to `add` in consecutive pieces (valid UTF-8, each
// ending between code points) instead of keeping it. Each decoding is tried
// while the pieces are handed on; `restart` is called before every decoding
// after the first, and the pieces given since the last call are void. The
// result is parse_text()'s without its text. Throws what reading `source` or
// `add` throws.
ParseResult read_text_in_pieces(const ByteSource& source, const std::function<void()>& restart,
                                const std::function<void(std::string_view)>& add);

}  // namespace quorvane::parsers

#endif  // QUORVANE_PARSERS_TEXT_IN_PIECES_H_
