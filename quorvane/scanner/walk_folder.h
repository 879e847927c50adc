// walk_folder: the kept files of a folder tree, in walk order.

#ifndef QUORVANE_SCANNER_WALK_FOLDER_H_
#define QUORVANE_SCANNER_WALK_FOLDER_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvane::scanner {

// The walk alone: the kept file paths in walk order (a folder's own files
// before its sub-folders', depth first), with the skip counter and the
// access errors of folders that could not be listed. The paths are held as
// native strings, as AnalysisInput holds them, so that a walk of many files
// does not also keep every component of every path parsed.
struct WalkResult {
  std::vector<std::filesystem::path::string_type> files;
  int64_t skipped = 0;
  std::vector<std::string> access_errors;
};
WalkResult walk_folder(const std::filesystem::path& root);

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_WALK_FOLDER_H_
