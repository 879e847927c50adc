// FileReading: what a scan keeps of reading one file, its ParseResult
// without the text and the summary that stands in for the text.

#ifndef QUORVANE_SCANNER_FILE_READING_H_
#define QUORVANE_SCANNER_FILE_READING_H_

#include <cstdint>
#include <filesystem>
#include <functional>

#include "quorvane/analyzers/text_summary.h"
#include "quorvane/parsers/byte_source.h"
#include "quorvane/parsers/parse_result.h"

namespace quorvane::scanner {

// The version of reading and summarising: readings kept by earlier scans
// (the scan cache) are reused only when made by the same version. Raise it
// with every change to how a file is read (the parsers, the reader
// processes) or summarised (TextSummary and what fills it), so that no
// rescan reuses a reading the new code would make differently.
inline constexpr int64_t kReadingVersion = 2;

struct FileReading {
  parsers::ParseResult parsed;  // its text is always empty
  analyzers::TextSummary summary;

  bool operator==(const FileReading&) const = default;
};

using ReadFunction = std::function<parsers::ParseResult(const std::filesystem::path&)>;

// Reads `path` with `read`, summarises the text and drops it. When the
// summary cannot be made (the text is too large for the Unicode library, a
// pattern gives up on its limits), the file gets the SPECIAL result of that
// failure and an empty summary, like any other failure to read it.
// Exceptions of `read` pass on.
FileReading read_and_summarize(const std::filesystem::path& path, const ReadFunction& read);

// The reading of the file at `path`, from `source` (or, when it is null,
// from the file opened read-only), by the reader its kind takes, summarised.
// Plain text is decoded and summarised a piece at a time, so a text file of
// any size is read with a few MiB of memory and gives what reading it whole
// would; every other kind is read as read_and_summarize with
// parsers::parse_from_source gives. Never throws for reading reasons: a
// failure is the file's SPECIAL result.
FileReading read_file_and_summarize(const std::filesystem::path& path,
                                    const parsers::ByteSource* source);

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_FILE_READING_H_
