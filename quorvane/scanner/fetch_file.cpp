#include "quorvane/scanner/fetch_file.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/platform/read_only_file.h"
#include "quorvane/platform/sha256.h"

namespace quorvane::scanner {

namespace {

// Reads the `size` bytes `file` had when it was opened, hashing them as they
// arrive. A file that shrank since gives what it still has; one that grew
// is read as it was, so its bytes agree with its status.
std::string read_whole(const platform::ReadOnlyFile& file, uint64_t size,
                       analyzers::Digest& digest) {
  std::string bytes(static_cast<size_t>(size), '\0');
  platform::Sha256 hash;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t want = std::min(kFetchRequestBytes, bytes.size() - at);
    const size_t n = file.read_at(at, bytes.data() + at, want);
    hash.update(bytes.data() + at, n);
    at += n;
    if (n < want) break;
  }
  bytes.resize(at);
  digest = hash.finish();
  return bytes;
}

}  // namespace

ScannedFile fetch_file(const std::filesystem::path& path, bool read_content, const Reserve& reserve,
                       const platform::DirectoryHandle* folder) {
  const auto status_of = [&] {
    return folder != nullptr ? platform::file_status_in(*folder, path)
                             : platform::file_status(path);
  };
  ScannedFile out;
  if (!read_content) {
    try {
      out.status = status_of();
    } catch (const OSError&) {
      out.status_error = std::current_exception();
    }
    return out;
  }
  std::shared_ptr<const platform::ReadOnlyFile> file;
  try {
    file = folder != nullptr ? std::make_shared<const platform::ReadOnlyFile>(*folder, path)
                             : std::make_shared<const platform::ReadOnlyFile>(path);
  } catch (const OSError&) {
    // A file that cannot be opened (no permission, held by another program)
    // still gets a record when its status can be read.
    out.read_error = std::current_exception();
    try {
      out.status = status_of();
    } catch (const OSError&) {
      out.status_error = std::current_exception();
    }
    return out;
  }
  out.status = file->status();
  try {
    parsers::ByteSource source = parsers::ByteSource::from_file(file);
    const auto size = static_cast<uint64_t>(std::max<int64_t>(0, out.status->size));
    if (size <= kHoldLimitBytes && reserve(size)) {
      out.held_bytes = size;
      analyzers::Digest digest{};
      std::string bytes = read_whole(*file, size, digest);
      out.digest = digest;
      source = parsers::ByteSource::held(std::make_shared<const std::string>(std::move(bytes)));
    }
    out.content = std::move(source);
  } catch (...) {
    out.content.reset();
    out.read_error = std::current_exception();
  }
  return out;
}

}  // namespace quorvane::scanner
