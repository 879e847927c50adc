// Writing the three outputs of a scan: the HTML report, then the
// rectification and the inventory workbook.

#ifndef QUORVANE_EXPORTERS_EXPORT_SCAN_RESULT_H_
#define QUORVANE_EXPORTERS_EXPORT_SCAN_RESULT_H_

#include <filesystem>
#include <optional>
#include <string>

#include "quorvane/report/report_date.h"
#include "quorvane/scanner/scan_result.h"

namespace quorvane::exporters {

struct ExportPaths {
  std::filesystem::path report;
  std::filesystem::path rectification;
  std::filesystem::path inventory;
};

// Makes `output_folder` absolute (tilde expanded, links resolved), creates it
// with its missing parents, writes the report and then both workbooks into it
// and returns their absolute paths. The three are replaced together (see
// platform::replace_together): each is written completely to a temporary
// file in the folder, and only when all three are complete are they renamed
// over their final names, so a failed export leaves no partial file and no
// mix of two scans' outputs under the final names. `clock` dates the report
// (now when empty). Throws the failure (an OSError kind naming the output,
// or the workbook writer's error) of the first step that fails.
ExportPaths export_scan_result(const scanner::ScanResult& result,
                               const std::filesystem::path& output_folder,
                               const std::optional<std::string>& company_name = std::nullopt,
                               const report::ReportClock& clock = {});

}  // namespace quorvane::exporters

#endif  // QUORVANE_EXPORTERS_EXPORT_SCAN_RESULT_H_
