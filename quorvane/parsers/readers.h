// The readers behind parse_document, one per kind of file. Internal to the
// parsers unit (and its tests): everything else reads through parse_document,
// which chooses the reader and maps its failures.

#ifndef QUORVANE_PARSERS_READERS_H_
#define QUORVANE_PARSERS_READERS_H_

#include <filesystem>

#include "quorvane/parsers/byte_source.h"
#include "quorvane/parsers/parse_result.h"

namespace quorvane::parsers {

// Each reads the file at `path` from `source`, its bytes, and may throw;
// parse_document maps the failure to a SPECIAL result. `path` names the file
// in messages.
ParseResult parse_docx(const std::filesystem::path& path, const ByteSource& source);
ParseResult parse_pdf(const std::filesystem::path& path, const ByteSource& source);
ParseResult parse_text(const std::filesystem::path& path, const ByteSource& source);
ParseResult parse_xlsx(const std::filesystem::path& path, const ByteSource& source);
ParseResult parse_pptx(const std::filesystem::path& path, const ByteSource& source);

}  // namespace quorvane::parsers

#endif  // QUORVANE_PARSERS_READERS_H_
