#include "quorvane/analyzers/content_hashes.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/platform/os_error.h"
#include "quorvane/platform/read_only_file.h"
#include "quorvane/platform/sha256.h"
#include "quorvane/text/unicode.h"

namespace quorvane::analyzers {
namespace {

// Adds the bytes of `folded` that are not white space to `sha`; true when
// there were any.
bool hash_without_space(platform::Sha256& sha, std::string_view folded) {
  bool any = false;
  size_t run = 0;
  for (size_t i = 0; i < folded.size();) {
    const size_t start = i;
    const unsigned char b = static_cast<unsigned char>(folded[i]);
    // Bytes that cannot start a white-space character are passed over whole.
    if (b >= 0x80 && b != 0xC2 && b != 0xE1 && b != 0xE2 && b != 0xE3) {
      i += b >= 0xF0 ? 4 : (b >= 0xE0 ? 3 : 2);
      continue;
    }
    if (b > 0x20 && b < 0x80) {
      ++i;
      continue;
    }
    if (!text::is_space(text::next_code_point(folded, i))) continue;
    if (start > run) {
      sha.update(folded.data() + run, start - run);
      any = true;
    }
    run = i;
  }
  if (folded.size() > run) {
    sha.update(folded.data() + run, folded.size() - run);
    any = true;
  }
  return any;
}

}  // namespace

std::string hex_digits(const Digest& digest) {
  std::string out;
  out.reserve(2 * digest.size());
  for (const unsigned char byte : digest) {
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
  }
  return out;
}

NormalizedTextDigest::NormalizedTextDigest()
    // White space is whole code points and the folded pieces end between
    // code points, so no run of white space is split.
    : folding_(
          [this](std::string_view folded) { any_ = hash_without_space(sha_, folded) || any_; }) {}

std::optional<Digest> NormalizedTextDigest::finish() {
  folding_.finish();
  if (!any_) return std::nullopt;
  return sha_.finish();
}

std::optional<Digest> normalized_text_digest(std::string_view text) {
  std::string repaired;
  if (!text::is_valid_utf8(text)) {
    repaired = text::sanitize_utf8(text);
    text = repaired;
  }
  // The text is normalised a piece at a time: the hash needs no more than
  // one piece of the normalised text, however much normalisation grows it.
  NormalizedTextDigest digest;
  digest.add(text);
  return digest.finish();
}

std::string normalized_text_hash(std::string_view text) {
  const std::optional<Digest> digest = normalized_text_digest(text);
  return digest ? hex_digits(*digest) : "";
}

std::string binary_hash(const std::filesystem::path& path) {
  // Opened for reading only; the file is never changed.
  const platform::ReadOnlyFile file(path);
  platform::Sha256 sha;
  std::vector<char> buffer(kHashReadSize);
  uint64_t offset = 0;
  for (;;) {
    const size_t n = file.read_at(offset, buffer.data(), buffer.size());
    sha.update(buffer.data(), n);
    offset += n;
    if (n < buffer.size()) break;
  }
  return hex_digits(sha.finish());
}

}  // namespace quorvane::analyzers
