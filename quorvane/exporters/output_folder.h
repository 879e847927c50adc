// Naming the output folder of a scan: "Quorvane结果_{name}_{timestamp}" beside
// the scanned folder, with "_2", "_3"... when that name is taken.

#ifndef QUORVANE_EXPORTERS_OUTPUT_FOLDER_H_
#define QUORVANE_EXPORTERS_OUTPUT_FOLDER_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::exporters {

// The name part of an output folder made from `value`: white space trimmed
// at both ends; each of < > : " / \ | ? * and each control character
// U+0000-U+001F replaced by "_"; trailing full stops and spaces removed; the
// first 60 code points kept; "企业" when nothing is left.
std::string sanitize_folder_name(std::string_view value);

// The output folder for a scan of `source` (an absolute, resolved folder):
// the scanned folder's parent (the folder itself for a root, which is its own
// parent) joined with "Quorvane结果_{name}_{YYYYMMDD_HHMMSS}", where name is
// sanitize_folder_name of `company_name` when it is present and not empty,
// else of the folder's own name, and the time stamp is the local time of
// `epoch_seconds` (now when absent). While a file or folder of that name
// exists, "_2", "_3"... is appended. The folder is not created. Throws
// ValueError when the time cannot be represented locally, and the OSError
// kind naming the folder when its name cannot be looked up (a name too long
// for the file system).
std::filesystem::path build_output_folder(const std::filesystem::path& source,
                                          const std::optional<std::string>& company_name,
                                          std::optional<int64_t> epoch_seconds = std::nullopt);

}  // namespace quorvane::exporters

#endif  // QUORVANE_EXPORTERS_OUTPUT_FOLDER_H_
