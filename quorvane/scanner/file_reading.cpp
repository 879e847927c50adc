/*
 * Reads one file and reduces it to a parse result and a text summary. Plain text is fed to a
 * summarizer piece by piece, while other kinds are parsed whole and summarized afterwards.
 */
#include "quorvane/scanner/file_reading.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "quorvane/models/file_types.h"
#include "quorvane/parsers/parse_document.h"
#include "quorvane/parsers/text_in_pieces.h"
#include "quorvane/planner/summarize_text.h"
#include "quorvane/platform/platform.h"

namespace quorvane::scanner {

FileReading read_and_summarize(const std::filesystem::path& path, const ReadFunction& read) {
  FileReading reading;
  // Outside the try block, so an exception from the read function reaches the caller; only a
  // failure to summarize becomes an issue here.
  reading.parsed = read(path);
  try {
    // Must run before the swap below, which empties the text it works from.
    reading.summary = planner::summarize_text(reading.parsed);
  } catch (const std::exception& failure) {
    reading.parsed = parsers::special_result(parsers::failure_issue(failure));
    reading.summary = analyzers::TextSummary{};
  }
  // Swapping frees the text's buffer; assigning "" could keep it.
  std::string().swap(reading.parsed.text);
  return reading;
}

namespace {

bool is_plain_text(const std::filesystem::path& path) {
  return models::extension_row(platform::path_to_utf8(path.filename())).reader ==
         models::Reader::kText;
}

FileReading read_plain_text(const parsers::ByteSource* given, const std::filesystem::path& path) {
  FileReading reading;
  try {
    const parsers::ByteSource source = given ? *given : parsers::ByteSource::open(path);
    // Held in an optional so that the first callback can replace it with a fresh one; pieces added
    // before that no longer count towards the summary.
    std::optional<planner::TextSummarizer> summarizer(std::in_place);
    reading.parsed = parsers::read_text_in_pieces(
        source, [&summarizer] { summarizer.emplace(); },
        [&summarizer](std::string_view piece) { summarizer->add(piece); });
    // The gathered pieces are used only for a DIRECT result; with another status the summary comes
    // from the parsed result itself.
    reading.summary = reading.parsed.status == models::DIRECT
                          ? summarizer->finish()
                          : planner::summarize_text(reading.parsed);
  } catch (const std::exception& failure) {
    reading.parsed = parsers::special_result(parsers::failure_issue(failure));
    reading.summary = analyzers::TextSummary{};
  }
  return reading;
}

}  // namespace

FileReading read_file_and_summarize(const std::filesystem::path& path,
                                    const parsers::ByteSource* source) {
  if (is_plain_text(path)) return read_plain_text(source, path);
  if (source == nullptr) return read_and_summarize(path, parsers::parse_document);
  // The lambda borrows the source pointer, which is enough because it runs before this call
  // returns.
  return read_and_summarize(path, [source](const std::filesystem::path& p) {
    return parsers::parse_from_source(p, *source);
  });
}

}  // namespace quorvane::scanner
