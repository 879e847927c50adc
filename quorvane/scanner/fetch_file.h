// The fetching stage of a scan: one file's status and bytes, from one open
// and one metadata request.

#ifndef QUORVANE_SCANNER_FETCH_FILE_H_
#define QUORVANE_SCANNER_FETCH_FILE_H_

#include <cstdint>
#include <filesystem>
#include <functional>

#include "quorvane/platform/directory_handle.h"
#include "quorvane/scanner/scanned_file.h"

namespace quorvane::scanner {

// Files up to this size are read whole ahead of parsing, in requests of
// kFetchRequestBytes, and handed to their reader from memory; larger ones are
// handed over as the open file and read as their reader needs them.
inline constexpr uint64_t kHoldLimitBytes = uint64_t{64} << 20;
inline constexpr size_t kFetchRequestBytes = size_t{1} << 20;

// Asks to hold `size` more bytes in memory; true when they are now counted
// against the budget, false when the file must not be held.
using Reserve = std::function<bool(uint64_t size)>;

// Fetches the file at `path`. When `read_content` is false, only its status
// is read (one metadata request). Otherwise the file is opened once, its
// status read through the open file, and its bytes either read whole (when
// it is at most kHoldLimitBytes and `reserve` grants them: as many bytes as
// its status gives, in requests of kFetchRequestBytes, with the digest made
// as they arrive) or left to be read through the open file. A file that
// cannot be opened gets its status read by path, and the open's failure as
// its read error; a status that cannot be read is the status error. Never
// throws for the file's reasons.
// With `folder`, the open folder the file lies in, the file is found by its
// name there instead of by its whole path.
ScannedFile fetch_file(const std::filesystem::path& path, bool read_content, const Reserve& reserve,
                       const platform::DirectoryHandle* folder = nullptr);

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_FETCH_FILE_H_
