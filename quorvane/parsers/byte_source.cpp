#include "quorvane/parsers/byte_source.h"

#include <algorithm>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/platform/platform.h"

namespace quorvane::parsers {

namespace {

// Bytes asked for at a time when a file is read to its end: large requests,
// since on a network share every request is a round trip.
constexpr size_t kReadRequestBytes = size_t{1} << 20;

[[noreturn]] void throw_too_large(const std::filesystem::path& path) {
  throw TextLimitError("文件内容过大：'" + platform::path_to_utf8(path) + "'");
}

}  // namespace

ByteSource ByteSource::held(std::shared_ptr<const std::string> bytes) {
  ByteSource source;
  source.bytes_ = std::move(bytes);
  return source;
}

ByteSource ByteSource::from_file(std::shared_ptr<const platform::ReadOnlyFile> file) {
  // Only ordinary files are read: a device, pipe or socket named like a
  // document could be read without end or change state when read.
  if (!file->is_regular()) {
    throw SpecialFileError("不是普通文件：'" + platform::path_to_utf8(file->path()) + "'");
  }
  ByteSource source;
  source.file_ = std::move(file);
  return source;
}

ByteSource ByteSource::open(const std::filesystem::path& path) {
  return from_file(std::make_shared<const platform::ReadOnlyFile>(path));
}

uint64_t ByteSource::size() const {
  if (bytes_) return bytes_->size();
  return static_cast<uint64_t>(std::max<int64_t>(0, file_->status().size));
}

size_t ByteSource::read_at(uint64_t offset, char* out, size_t size) const {
  if (bytes_) {
    if (offset >= bytes_->size()) return 0;
    const size_t n = std::min<uint64_t>(size, bytes_->size() - offset);
    std::copy_n(bytes_->data() + offset, n, out);
    return n;
  }
  return file_->read_at(offset, out, size);
}

std::string ByteSource::prefix(size_t size) const {
  if (bytes_) return bytes_->substr(0, size);
  std::string data(size, '\0');
  data.resize(file_->read_at(0, data.data(), size));
  return data;
}

std::string_view ByteSource::whole(std::string& storage, const std::filesystem::path& path,
                                   uint64_t max_bytes) const {
  // A source already larger than the limit is refused without reading it;
  // a file that grows while it is read is caught below.
  if (size() > max_bytes) throw_too_large(path);
  if (bytes_) return *bytes_;
  // The file is read as far as its status said it reached, and on past
  // that while it keeps giving bytes: one that grew is caught at the limit.
  storage.clear();
  const uint64_t expected = size();
  storage.reserve(static_cast<size_t>(expected));
  for (;;) {
    const size_t at = storage.size();
    const uint64_t room = max_bytes - at;
    // Up to the expected end in one go; past it, one byte more than the
    // limit allows tells a file that grew past it.
    size_t want = at < expected
                      ? static_cast<size_t>(std::min<uint64_t>(kReadRequestBytes, expected - at))
                      : kReadRequestBytes;
    if (at >= expected && room < want) want = static_cast<size_t>(room + 1);
    storage.resize(at + want);
    const size_t n = file_->read_at(at, storage.data() + at, want);
    storage.resize(at + n);
    if (storage.size() > max_bytes) throw_too_large(path);
    if (n < want) break;
  }
  return storage;
}

}  // namespace quorvane::parsers
