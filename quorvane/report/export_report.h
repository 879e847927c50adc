// Writing the report page into an output folder.

#ifndef QUORVANE_REPORT_EXPORT_REPORT_H_
#define QUORVANE_REPORT_EXPORT_REPORT_H_

#include <filesystem>
#include <optional>
#include <string>

#include "quorvane/platform/output_file.h"
#include "quorvane/report/report_date.h"
#include "quorvane/scanner/scan_result.h"

namespace quorvane::report {

// The report's file name inside the output folder.
inline constexpr const char* kReportFileName = "Quorvane报告.html";

// Renders the report of `result` (see render_report) and writes it as UTF-8
// without a byte-order mark, with the platform's text line ends, to
// kReportFileName inside `output_folder`, replacing an existing file only
// once the new one is complete (see platform/output_file.h). The folder is
// made absolute first (a leading "~" is the home folder, links are resolved)
// and created with its missing parents. Returns the file's absolute path.
// Throws OSError (or one of its kinds) naming the path when the folder cannot
// be created or the file cannot be written completely; an older report of
// that name is then left as it was.
std::filesystem::path export_report(const scanner::ScanResult& result,
                                    const std::filesystem::path& output_folder,
                                    const std::optional<std::string>& company_name = std::nullopt,
                                    const ReportClock& clock = {});

// The report of `result` as one output of a set written together (see
// platform::replace_together): kReportFileName inside `folder`, which is
// absolute and exists, and what renders and writes it there. `result` must
// outlive it.
platform::PendingOutput report_output(const scanner::ScanResult& result,
                                      const std::filesystem::path& folder,
                                      const std::optional<std::string>& company_name,
                                      const ReportClock& clock);

}  // namespace quorvane::report

#endif  // QUORVANE_REPORT_EXPORT_REPORT_H_
