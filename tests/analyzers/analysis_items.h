// Builders of analysis inputs for the analyzer tests.

#ifndef QUORVANE_TESTS_ANALYZERS_ANALYSIS_ITEMS_H_
#define QUORVANE_TESTS_ANALYZERS_ANALYSIS_ITEMS_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvane/analyzers/analysis_input.h"
#include "quorvane/platform/platform.h"
#include "tests/support/temp_dir.h"

namespace quorvane::testing {

// A file that was read, with everything the analysis looks at; its text is
// summarised as the scanner does. `path` is
// UTF-8 text; the record's file name and relative path follow from it.
struct Doc {
  std::string path = "/资料/制度/员工手册.docx";
  std::string status = models::DIRECT;
  std::string issue;
  int64_t content_length = 500;
  std::string text = "员工手册正文";
  std::vector<std::string> warnings;
  std::string modified_at = "2024-01-01T09:00:00+08:00";
  int64_t size_bytes = 0;  // 0: the file is not hashed by its bytes
};

inline analyzers::AnalysisInput input(const Doc& d) {
  analyzers::AnalysisInput item;
  const std::filesystem::path path = platform::utf8_to_path(d.path);
  item.path = path.native();
  item.record.file_name = platform::path_to_utf8(path.filename());
  item.record.relative_path = platform::path_to_utf8(path.relative_path());
  item.record.size_bytes = d.size_bytes;
  item.record.modified_at = d.modified_at;
  item.record.parse_status = d.status;
  item.record.content_length = d.content_length;
  item.record.parse_issue = d.issue;
  item.parsed.status = d.status;
  item.parsed.issue = d.issue;
  item.parsed.content_length = d.content_length;
  item.parsed.text = d.text;
  item.parsed.layout_warnings = d.warnings;
  item.summary = analyzers::summarize_for_analysis(d.text);
  return item;
}

// A Doc for a file written into `dir` at `relative` with `bytes`, hashed by
// its bytes.
inline Doc on_disk(const TempDir& dir, std::string_view relative, std::string_view bytes,
                   std::string text, std::string modified_at = Doc().modified_at) {
  Doc d;
  d.path = platform::path_to_utf8(dir.write(relative, bytes));
  d.size_bytes = static_cast<int64_t>(bytes.size());
  d.text = std::move(text);
  d.modified_at = std::move(modified_at);
  return d;
}

// `d` after `change`, for one-line variations of a default Doc.
template <typename Change>
Doc with(Doc d, Change change) {
  change(d);
  return d;
}

}  // namespace quorvane::testing

#endif  // QUORVANE_TESTS_ANALYZERS_ANALYSIS_ITEMS_H_
