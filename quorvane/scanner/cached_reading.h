// The scan cache as the scanner uses it: a file's entry holds its reading
// and the digest of its bytes, and is used only while the file's key (its
// status, and how files are read) is what it was when it was read.

#ifndef QUORVANE_SCANNER_CACHED_READING_H_
#define QUORVANE_SCANNER_CACHED_READING_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quorvane/analyzers/content_hashes.h"
#include "quorvane/platform/directory_handle.h"
#include "quorvane/scan_cache/scan_cache.h"
#include "quorvane/scanner/file_reading.h"
#include "quorvane/scanner/scanned_file.h"

namespace quorvane::scanner {

// How this program reads files now: the reading version, and whether the
// optional reading data is installed.
scan_cache::ReadingKind current_reading_kind();

// The bytes of an entry: the reading (as the reader processes send it) and
// the digest, when there is one.
std::string encode_cached(const FileReading& reading,
                          const std::optional<analyzers::Digest>& digest);

// Whether `reading` says only what the file's bytes say, and so is worth
// keeping: false for failures that may not happen again on the same bytes
// (access refused, a missing component, an operating-system failure, a time
// or memory budget exceeded, a reader that crashed, an unknown failure).
bool worth_keeping(const FileReading& reading);

// The reading and digest of entry bytes; nothing when they do not decode
// (an entry written by another version of the program).
struct CachedReading {
  FileReading reading;
  std::optional<analyzers::Digest> digest;
};
std::optional<CachedReading> decode_cached(std::string_view bytes);

// The file at `path` as `cache` holds it, with the status just read, when
// its entry's key is the file's key now; nothing otherwise (no entry, a
// changed file, a status that cannot be read), and the file is then
// fetched as usual. The status is read, by name in `folder` when given,
// only when there is an entry; the file is never opened.
std::optional<ScannedFile> cached_file(scan_cache::ScanCache& cache,
                                       const std::filesystem::path& path,
                                       const scan_cache::ReadingKind& kind,
                                       const platform::DirectoryHandle* folder);

// The digest that `cache` keeps of the file at `path`, whose status is
// `status`, when its entry's key is the file's key now; nothing otherwise.
// For a file of a kind that is not read, whose digest the duplicate search
// needs when another file has its size: an earlier scan made it, and the
// file need not be asked for its status again to use it. An entry used is
// kept.
std::optional<analyzers::Digest> cached_digest(scan_cache::ScanCache& cache,
                                               const std::filesystem::path& path,
                                               const platform::FileStatus& status,
                                               const scan_cache::ReadingKind& kind);

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_CACHED_READING_H_
