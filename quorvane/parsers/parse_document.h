// Reader dispatch: turns one file into one ParseResult.

#ifndef QUORVANE_PARSERS_PARSE_DOCUMENT_H_
#define QUORVANE_PARSERS_PARSE_DOCUMENT_H_

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/parsers/parse_result.h"

namespace quorvane::parsers {

// Reads the file at `path` with the reader its extension selects. Never throws
// for reading reasons: every reader failure becomes a SPECIAL result with one
// of the failure texts. Pure and safe to call from several threads at once.
ParseResult parse_document(const std::filesystem::path& path);

// The readers. Each may throw; parse_document maps the failure.
ParseResult parse_docx(const std::filesystem::path& path);
ParseResult parse_pdf(const std::filesystem::path& path);
ParseResult parse_text(const std::filesystem::path& path);
ParseResult parse_xlsx(const std::filesystem::path& path);
ParseResult parse_pptx(const std::filesystem::path& path);

// Strips each part of white space at both ends, drops the empty ones and
// joins the rest with "\n".
std::string normalize_text(const std::vector<std::string>& parts);

// The failure text for a reader failure, for example
// "文件可能损坏或格式异常（BadZipFile）".
std::string failure_issue(const std::exception& failure);

// A SPECIAL result carrying only `issue`.
ParseResult special_result(std::string issue);

}  // namespace quorvane::parsers

#endif  // QUORVANE_PARSERS_PARSE_DOCUMENT_H_
