// The inventory workbook "完整文档台账.xlsx": every scanned file with its type,
// size, time, use status, issues and suggested knowledge base.

#ifndef QUORVANE_WORKBOOKS_INVENTORY_WORKBOOK_H_
#define QUORVANE_WORKBOOKS_INVENTORY_WORKBOOK_H_

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "quorvane/scanner/scan_result.h"
#include "quorvane/workbooks/sheet_writer.h"
#include "quorvane/workbooks/workbook_options.h"

namespace quorvane::workbooks {

inline constexpr const char* kInventoryFileName = "完整文档台账.xlsx";

// Builds the inventory workbook of `result` made out to `company` (the
// company text, used as it is) and returns it unsaved; save() writes it to
// `path`. One sheet "完整文档台账" with a row per record in record order,
// continued on "完整文档台账 (2)"... when longer than a sheet. Throws
// WorkbookError.
std::unique_ptr<WorkbookWriter> create_inventory_workbook(const scanner::ScanResult& result,
                                                          const std::string& company,
                                                          const std::filesystem::path& path,
                                                          const WorkbookOptions& options = {});

// The local wall-clock time of an ISO-8601 text such as
// "2023-05-06T14:30:59+08:00" as a worksheet date and time (the offset
// dropped, seconds kept), or nothing when the text is not such a time or
// lies before 1900, where worksheet dates begin.
std::optional<DateTime> worksheet_time(const std::string& iso_text);

}  // namespace quorvane::workbooks

#endif  // QUORVANE_WORKBOOKS_INVENTORY_WORKBOOK_H_
