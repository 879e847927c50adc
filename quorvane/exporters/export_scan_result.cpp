#include "quorvane/exporters/export_scan_result.h"

#include <system_error>

#include "quorvane/platform/os_error.h"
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

  ExportPaths paths;
  paths.report = report::export_report(result, folder, company_name, clock);
  const workbooks::WorkbookPaths books = workbooks::export_workbooks(result, folder, company_name);
  paths.rectification = books.rectification;
  paths.inventory = books.inventory;
  return paths;
}

}  // namespace quorvane::exporters
