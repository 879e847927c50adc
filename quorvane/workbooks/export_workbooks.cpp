#include "quorvane/workbooks/export_workbooks.h"

#include <system_error>

#include "quorvane/errors.h"
#include "quorvane/parsers/xlsx/workbook.h"
#include "quorvane/platform/os_error.h"
#include "quorvane/platform/output_file.h"
#include "quorvane/platform/platform.h"
#include "quorvane/workbooks/inventory_workbook.h"
#include "quorvane/workbooks/rectification_workbook.h"

namespace quorvane::workbooks {

namespace {

namespace fs = std::filesystem;

using Builder = std::unique_ptr<WorkbookWriter> (*)(const scanner::ScanResult&, const std::string&,
                                                    const fs::path&, const WorkbookOptions&);

// Builds one workbook into a temporary file, checks it and puts it in place.
fs::path write_workbook(const fs::path& folder, const char* name, Builder build,
                        const scanner::ScanResult& result, const std::string& company,
                        const WorkbookOptions& options) {
  fs::path file = folder / platform::utf8_to_path(name);
  platform::replace_atomically(file, [&](const fs::path& temporary) {
    build(result, company, temporary, options)->save();
    check_reopens(temporary, file);
  });
  return file;
}

}  // namespace

void check_reopens(const fs::path& path, const fs::path& shown_path) {
  try {
    parsers::xlsx::Workbook book(path);
    book.close();
  } catch (const Error& error) {
    throw WorkbookError("保存的工作簿无法重新打开（" + std::string(error.error_name()) + "：" +
                        error.what() + "）：'" + platform::path_to_utf8(shown_path) + "'");
  }
}

WorkbookPaths export_workbooks(const scanner::ScanResult& result, const fs::path& output_folder,
                               const std::optional<std::string>& company_name,
                               const WorkbookOptions& options) {
  const fs::path folder = platform::resolve_path(output_folder);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) platform::throw_os_error(error, folder);

  const std::string company = scanner::company_text(result, company_name);
  WorkbookPaths paths;
  paths.rectification = write_workbook(folder, kRectificationFileName,
                                       &create_rectification_workbook, result, company, options);
  paths.inventory = write_workbook(folder, kInventoryFileName, &create_inventory_workbook, result,
                                   company, options);
  return paths;
}

}  // namespace quorvane::workbooks
