#include "quorvane/report/export_report.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "quorvane/platform/os_error.h"
#include "quorvane/platform/platform.h"
#include "quorvane/report/report_page.h"

namespace quorvane::report {

namespace {

namespace fs = std::filesystem;

// The reason the C library gave for the last failed file operation.
std::error_code last_error() {
  const int code = errno;
  return code != 0 ? std::error_code(code, std::generic_category())
                   : std::make_error_code(std::errc::io_error);
}

}  // namespace

fs::path export_report(const ScanResult& result, const fs::path& output_folder,
                       const std::optional<std::string>& company_name, const ReportClock& clock) {
  const fs::path folder = platform::resolve_path(output_folder);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) platform::throw_os_error(error, folder);

  fs::path file = folder / platform::utf8_to_path(REPORT_FILE_NAME);
  const std::string page = render_report(result, company_name, clock);
  // Text mode, so that each "\n" becomes the platform's line end.
  errno = 0;
  std::ofstream out(file, std::ios::out | std::ios::trunc);
  if (!out) platform::throw_os_error(last_error(), file);
  out.write(page.data(), static_cast<std::streamsize>(page.size()));
  out.close();
  if (!out) platform::throw_os_error(last_error(), file);
  return file;
}

}  // namespace quorvane::report
