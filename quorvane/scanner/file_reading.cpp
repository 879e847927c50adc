#include "quorvane/scanner/file_reading.h"

#include <exception>
#include <string>

#include "quorvane/parsers/parse_document.h"
#include "quorvane/planner/summarize_text.h"

namespace quorvane::scanner {

FileReading read_and_summarize(const std::filesystem::path& path, const ReadFunction& read) {
  FileReading reading;
  reading.parsed = read(path);
  try {
    reading.summary = planner::summarize_text(reading.parsed);
  } catch (const std::exception& failure) {
    reading.parsed = parsers::special_result(parsers::failure_issue(failure));
    reading.summary = analyzers::TextSummary{};
  }
  // Swapping frees the text's buffer; assigning "" could keep it.
  std::string().swap(reading.parsed.text);
  return reading;
}

}  // namespace quorvane::scanner
