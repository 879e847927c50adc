/*
 * Turns one scan result into two workbook files in a folder. Each workbook is first described as a
 * pending output, a final path paired with a function that builds and checks a temporary file. The
 * pair is then handed over in one call to be put in place. The list of outputs can also be had on
 * its own, without creating the folder or writing anything.
 */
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

// One workbook as an output: built into the temporary file it is given and
// checked there.
platform::PendingOutput workbook_output(const fs::path& folder, const char* name, Builder build,
                                        const scanner::ScanResult& result,
                                        const std::string& company,
                                        const WorkbookOptions& options) {
  fs::path file = folder / platform::utf8_to_path(name);
  // The result is captured by reference, so it must outlive the returned output; the path, company
  // and options are copied into the closure.
  return {file, [file, build, &result, company, options](const fs::path& temporary) {
            build(result, company, temporary, options)->save();
            // Reads the temporary file but passes the final path, so an error names the file the
            // user asked for.
            check_reopens(temporary, file);
          }};
}

}  // namespace

void check_reopens(const fs::path& path, const fs::path& shown_path) {
  try {
    parsers::xlsx::Workbook book(path);
    // Closing inside the try lets an Error raised here become a WorkbookError too; exceptions of
    // other types pass through unchanged.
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
  // A folder that already exists sets no error, so exporting again into it works.
  fs::create_directories(folder, error);
  if (error) platform::throw_os_error(error, folder);

  const std::vector<platform::PendingOutput> outputs =
      workbook_outputs(result, folder, company_name, options);
  platform::replace_together(outputs);
  // Relies on the order workbook_outputs() builds: rectification at 0, inventory at 1.
  return WorkbookPaths{outputs[0].path, outputs[1].path};
}

std::vector<platform::PendingOutput> workbook_outputs(
    const scanner::ScanResult& result, const fs::path& folder,
    const std::optional<std::string>& company_name, const WorkbookOptions& options) {
  const std::string company = scanner::company_text(result, company_name);
  return {workbook_output(folder, kRectificationFileName, &create_rectification_workbook, result,
                          company, options),
          workbook_output(folder, kInventoryFileName, &create_inventory_workbook, result, company,
                          options)};
}

}  // namespace quorvane::workbooks
