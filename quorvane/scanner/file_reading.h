// FileReading: what a scan keeps of reading one file, its ParseResult
// without the text and the summary that stands in for the text.

#ifndef QUORVANE_SCANNER_FILE_READING_H_
#define QUORVANE_SCANNER_FILE_READING_H_

#include <filesystem>
#include <functional>

#include "quorvane/analyzers/text_summary.h"
#include "quorvane/parsers/parse_result.h"

namespace quorvane::scanner {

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

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_FILE_READING_H_
