#include "quorvane/report/export_report.h"

#include <system_error>

#include "quorvane/platform/os_error.h"
#include "quorvane/platform/output_file.h"
#include "quorvane/platform/platform.h"
#include "quorvane/report/report_page.h"

namespace quorvane::report {

namespace {

namespace fs = std::filesystem;

// `text` with each "\n" written as the platform's text line end.
std::string with_native_line_ends(std::string text) {
#ifdef _WIN32
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
#else
  return text;
#endif
}

}  // namespace

fs::path export_report(const scanner::ScanResult& result, const fs::path& output_folder,
                       const std::optional<std::string>& company_name, const ReportClock& clock) {
  const fs::path folder = platform::resolve_path(output_folder);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) platform::throw_os_error(error, folder);

  const platform::PendingOutput output = report_output(result, folder, company_name, clock);
  platform::replace_together({output});
  return output.path;
}

platform::PendingOutput report_output(const scanner::ScanResult& result, const fs::path& folder,
                                      const std::optional<std::string>& company_name,
                                      const ReportClock& clock) {
  return {folder / platform::utf8_to_path(kReportFileName),
          [&result, company_name, clock](const fs::path& temporary) {
            platform::write_whole_file(
                temporary, with_native_line_ends(render_report(result, company_name, clock)));
          }};
}

}  // namespace quorvane::report
