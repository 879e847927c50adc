// Reader dispatch: turns one file into one ParseResult.

#ifndef QUORVANE_PARSERS_PARSE_DOCUMENT_H_
#define QUORVANE_PARSERS_PARSE_DOCUMENT_H_

#include <exception>
#include <filesystem>
#include <string>

#include "quorvane/parsers/byte_source.h"
#include "quorvane/parsers/parse_result.h"

namespace quorvane::parsers {

// Reads the file at `path` with the reader its extension selects. Never throws
// for reading reasons: every reader failure becomes a SPECIAL result with one
// of the failure texts. Pure and safe to call from several threads at once.
ParseResult parse_document(const std::filesystem::path& path);

// The same, reading the bytes from `source` instead of opening `path`, which
// then only chooses the reader and names the file.
ParseResult parse_from_source(const std::filesystem::path& path, const ByteSource& source);

// True when parse_document reads the file's bytes; false for the kinds it
// only recognises by name.
bool reads_content(const std::filesystem::path& path);

// The failure text for a reader failure, for example
// "文件可能损坏或格式异常（BadZipFile）".
std::string failure_issue(const std::exception& failure);

}  // namespace quorvane::parsers

#endif  // QUORVANE_PARSERS_PARSE_DOCUMENT_H_
