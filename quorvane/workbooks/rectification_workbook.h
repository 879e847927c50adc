// The rectification workbook "文档整改清单.xlsx": an overview of the files to
// fix by priority, and the list of every file with a finding.

#ifndef QUORVANE_WORKBOOKS_RECTIFICATION_WORKBOOK_H_
#define QUORVANE_WORKBOOKS_RECTIFICATION_WORKBOOK_H_

#include <filesystem>
#include <memory>
#include <string>

#include "quorvane/scanner/scan_result.h"
#include "quorvane/workbooks/sheet_writer.h"
#include "quorvane/workbooks/workbook_options.h"

namespace quorvane::workbooks {

inline constexpr const char* kRectificationFileName = "文档整改清单.xlsx";

// Builds the rectification workbook of `result` made out to `company` (the
// company text, used as it is) and returns it unsaved; save() writes it to
// `path`. Sheets: "整改概览" (active), then "整改清单" with one row per record
// whose issues are not empty, in record order, continued on "整改清单 (2)"...
// when longer than a sheet. Throws WorkbookError.
std::unique_ptr<WorkbookWriter> create_rectification_workbook(const scanner::ScanResult& result,
                                                              const std::string& company,
                                                              const std::filesystem::path& path,
                                                              const WorkbookOptions& options = {});

}  // namespace quorvane::workbooks

#endif  // QUORVANE_WORKBOOKS_RECTIFICATION_WORKBOOK_H_
