/*
 * Turns a reading and its optional digest into the bytes of a cache entry and back, and decides
 * when a stored entry may stand in for reading the file. encode_cached and decode_cached mirror
 * each other, so a change to one layout needs the same change in the other. Both lookups find the
 * entry by path and go through current_reading, which compares the whole key, decodes, and only
 * then marks the entry as used. A missing entry, a differing key or bytes that do not decode give
 * nothing.
 */
#include "quorvane/scanner/cached_reading.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/parsers/reading_data.h"
#include "quorvane/scanner/reader_process.h"
#include "quorvane/scanner/reader_protocol.h"

namespace quorvane::scanner {

bool worth_keeping(const FileReading& reading) {
  static constexpr std::string_view kPassingIssues[] = {
      "文件无法访问，请检查权限或是否被占用",
      "缺少本地解析组件，请重新安装完整工具",
      "文件可能损坏或格式异常（OSError）",
      "文件可能损坏或格式异常（FileNotFoundError）",
      "文件可能损坏或格式异常（NotADirectoryError）",
      "文件可能损坏或格式异常（IsADirectoryError）",
      "文件可能损坏或格式异常（SpecialFileError）",
      "文件可能损坏或格式异常（TimeoutError）",
      kCrashIssue,
      "文件读取异常（MemoryError）",
      "文件读取异常（RuntimeError）",
  };
  // The match is on the exact issue text: if one of these messages were reworded where it is made
  // and not here, a passing failure would count as worth keeping.
  const std::string_view issue = reading.parsed.issue;
  return std::find(std::begin(kPassingIssues), std::end(kPassingIssues), issue) ==
         std::end(kPassingIssues);
}

namespace {

// The first byte of an entry: whether the digest follows.
constexpr char kNoDigest = 0;
constexpr char kWithDigest = 1;

}  // namespace

scan_cache::ReadingKind current_reading_kind() {
  // The kind is part of an entry's key, so a new kReadingVersion, or installing the reading data,
  // makes entries stored before it stop matching.
  return scan_cache::ReadingKind{kReadingVersion, parsers::reading_data_installed()};
}

std::string encode_cached(const FileReading& reading,
                          const std::optional<analyzers::Digest>& digest) {
  // Layout: one flag byte, the raw digest when the flag is 1, then a whole reply frame with its
  // header. With a 32-byte digest the frame starts at offset 33, without one at offset 1.
  std::string bytes(1, digest ? kWithDigest : kNoDigest);
  if (digest) bytes.append(reinterpret_cast<const char*>(digest->data()), digest->size());
  bytes += encode_reply(reading);
  return bytes;
}

std::optional<CachedReading> decode_cached(std::string_view bytes) {
  if (bytes.empty() || (bytes[0] != kNoDigest && bytes[0] != kWithDigest)) return std::nullopt;
  CachedReading cached;
  size_t at = 1;
  if (bytes[0] == kWithDigest) {
    analyzers::Digest digest{};
    // Checked before the copy, because memcpy would read past the end of an entry cut short inside
    // its digest.
    if (bytes.size() < at + digest.size()) return std::nullopt;
    std::memcpy(digest.data(), bytes.data() + at, digest.size());
    cached.digest = digest;
    at += digest.size();
  }
  const std::string_view frame = bytes.substr(at);
  if (frame.size() < kFrameHeaderSize) return std::nullopt;
  try {
    const uint64_t length = decode_header(frame.substr(0, kFrameHeaderSize), FrameKind::kReply);
    // The frame must fill the rest of the entry exactly, so both a truncated entry and one with
    // extra bytes behind it are refused.
    if (length != frame.size() - kFrameHeaderSize) return std::nullopt;
    cached.reading = decode_reply(frame.substr(kFrameHeaderSize));
  } catch (const ValueError&) {
    return std::nullopt;
  }
  return cached;
}

namespace {

// The reading in `stored` when its key is the key of the file at `path`
// with `status` now, and it decodes; the entry is then kept as used.
std::optional<CachedReading> current_reading(scan_cache::ScanCache& cache,
                                             const scan_cache::Stored& stored,
                                             const std::filesystem::path& path,
                                             const platform::FileStatus& status,
                                             const scan_cache::ReadingKind& kind) {
  if (status.is_directory || scan_cache::file_key(path, status, kind) != stored.key) {
    return std::nullopt;
  }
  std::optional<CachedReading> cached = decode_cached(stored.reading);
  // Marked as used only after decoding: an entry that matches but does not decode keeps its old
  // time seen and can still age out.
  if (cached) cache.keep(stored);
  return cached;
}

}  // namespace

std::optional<ScannedFile> cached_file(scan_cache::ScanCache& cache,
                                       const std::filesystem::path& path,
                                       const scan_cache::ReadingKind& kind,
                                       const platform::DirectoryHandle* folder) {
  const std::optional<scan_cache::Stored> stored = cache.find(scan_cache::path_key(path));
  // A reading made another way is not used, and costs no status request.
  if (!stored || stored->key.kind != kind) return std::nullopt;
  ScannedFile file;
  try {
    file.status =
        folder != nullptr ? platform::file_status_in(*folder, path) : platform::file_status(path);
  } catch (const OSError&) {
    return std::nullopt;  // the usual fetch meets it again and records why
  }
  // The status was set in the try block above, whose failure returns, so the optional holds a
  // value here.
  std::optional<CachedReading> cached = current_reading(cache, *stored, path, *file.status, kind);
  if (!cached) return std::nullopt;
  file.reading = std::move(cached->reading);
  file.digest = cached->digest;
  file.from_cache = true;
  return file;
}

std::optional<analyzers::Digest> cached_digest(scan_cache::ScanCache& cache,
                                               const std::filesystem::path& path,
                                               const platform::FileStatus& status,
                                               const scan_cache::ReadingKind& kind) {
  const std::optional<scan_cache::Stored> stored = cache.find(scan_cache::path_key(path));
  if (!stored) return std::nullopt;
  const std::optional<CachedReading> cached = current_reading(cache, *stored, path, status, kind);
  // An entry may match and still have been stored without a digest; the caller then gets nothing,
  // just as when no entry matches.
  return cached ? cached->digest : std::nullopt;
}

}  // namespace quorvane::scanner
