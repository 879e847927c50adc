#include "quorvane/exporters/export_scan_result.h"

#include <system_error>
#include <utility>
#include <vector>

#include "quorvane/platform/os_error.h"
#include "quorvane/platform/output_file.h"
#include "quorvane/platform/platform.h"
#include "quorvane/report/export_report.h"
#include "quorvane/workbooks/export_workbooks.h"

namespace quorvane::exporters {

ExportPaths export_scan_result(const scanner::ScanResult& result,
                               const std::filesystem::path& output_folder,
                               const std::optional<std::string>& company_name,
                               const report::ReportClock& clock) {
  const std::filesystem::path folder = platform::resolve_path(output_folder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) platform::throw_os_error(error, folder);

  // The three are replaced together: a scan that fails part way leaves the
  // previous scan's set as it was, never a mix of the two.
  std::vector<platform::PendingOutput> outputs = {
      report::report_output(result, folder, company_name, clock)};
  for (platform::PendingOutput& book : workbooks::workbook_outputs(result, folder, company_name)) {
    outputs.push_back(std::move(book));
  }
  platform::replace_together(outputs);
  ExportPaths paths;
  paths.report = outputs[0].path;
  paths.rectification = outputs[1].path;
  paths.inventory = outputs[2].path;
  return paths;
}

}  // namespace quorvane::exporters
