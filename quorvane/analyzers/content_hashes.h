// Content signatures for finding exact duplicates: SHA-256 of a file's bytes
// and of its text after normalisation.

#ifndef QUORVANE_ANALYZERS_CONTENT_HASHES_H_
#define QUORVANE_ANALYZERS_CONTENT_HASHES_H_

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quorvane/platform/sha256.h"
#include "quorvane/text/unicode.h"

namespace quorvane::analyzers {

// Bytes read at a time by binary_hash().
inline constexpr size_t kHashReadSize = 1 << 20;

// A SHA-256 digest.
using Digest = std::array<unsigned char, platform::Sha256::kDigestSize>;

// The lower-case hexadecimal digits, in order of value.
inline constexpr std::string_view kHexDigits = "0123456789abcdef";

// `digest` as 64 lower-case hexadecimal digits.
std::string hex_digits(const Digest& digest);

// The digest that normalized_text_hash() writes out, or nullopt where that
// gives "".
std::optional<Digest> normalized_text_digest(std::string_view text);

// normalized_text_digest() of a text that arrives in pieces.
class NormalizedTextDigest {
 public:
  NormalizedTextDigest();

  // Adds the next piece (valid UTF-8, ending between code points).
  void add(std::string_view piece) { folding_.add(piece); }
  // The digest of the whole text; the text ends here.
  std::optional<Digest> finish();

 private:
  platform::Sha256 sha_;
  bool any_ = false;
  text::NfkcCasefoldStream folding_;
};

// SHA-256 of `text` after NFKC, full case folding and removal of all white
// space, as 64 lower-case hexadecimal digits; "" when nothing is left. Text
// that is not valid UTF-8 is hashed with U+FFFD for each bad byte.
std::string normalized_text_hash(std::string_view text);

// SHA-256 of the file's bytes as 64 lower-case hexadecimal digits, read
// read-only in pieces of kHashReadSize bytes. Throws OSError kinds when the
// file cannot be opened or read.
std::string binary_hash(const std::filesystem::path& path);

}  // namespace quorvane::analyzers

#endif  // QUORVANE_ANALYZERS_CONTENT_HASHES_H_
