// Writing both workbooks of a scan into an output folder.

#ifndef QUORVANE_WORKBOOKS_EXPORT_WORKBOOKS_H_
#define QUORVANE_WORKBOOKS_EXPORT_WORKBOOKS_H_

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "quorvane/platform/output_file.h"
#include "quorvane/scanner/scan_result.h"
#include "quorvane/workbooks/workbook_options.h"

namespace quorvane::workbooks {

struct WorkbookPaths {
  std::filesystem::path rectification;
  std::filesystem::path inventory;
};

// Makes `output_folder` absolute (tilde expanded, links resolved), creates it
// with its missing parents, and writes the rectification workbook, then the
// inventory workbook into it, made out to company_text(result,
// company_name). Each is built into a temporary file in the folder and
// reopened read-only as a check; only when both are complete are they
// renamed over their final names, replacing older files (see
// platform::replace_together). Returns both absolute paths. Throws an
// OSError kind naming the path when the folder or a file cannot be written,
// and WorkbookError naming the file when the library fails or the saved file
// does not reopen; older workbooks are then left as they were.
WorkbookPaths export_workbooks(const scanner::ScanResult& result,
                               const std::filesystem::path& output_folder,
                               const std::optional<std::string>& company_name = std::nullopt,
                               const WorkbookOptions& options = {});

// Both workbooks of `result` as outputs of a set written together (see
// platform::replace_together), rectification first: their paths inside
// `folder`, which is absolute and exists, and what builds and checks each.
// `result` must outlive them.
std::vector<platform::PendingOutput> workbook_outputs(
    const scanner::ScanResult& result, const std::filesystem::path& folder,
    const std::optional<std::string>& company_name, const WorkbookOptions& options = {});

// Opens the workbook at `path` read-only with the project's own reader,
// without evaluating anything, and closes it. Throws WorkbookError naming
// `shown_path` when it cannot be opened.
void check_reopens(const std::filesystem::path& path, const std::filesystem::path& shown_path);

}  // namespace quorvane::workbooks

#endif  // QUORVANE_WORKBOOKS_EXPORT_WORKBOOKS_H_
