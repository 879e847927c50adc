// scan_folder: the spine of a scan.

#ifndef QUORVANE_SCANNER_SCAN_FOLDER_H_
#define QUORVANE_SCANNER_SCAN_FOLDER_H_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "quorvane/parsers/parse_result.h"
#include "quorvane/scanner/reader_pool.h"
#include "quorvane/scanner/reader_process.h"
#include "quorvane/scanner/scan_result.h"
#include "quorvane/scanner/walk_folder.h"

namespace quorvane::scanner {

// Called with (phase text, current, total).
using ProgressCallback =
    std::function<void(const std::string& phase, int64_t current, int64_t total)>;

struct ScanOptions {
  // False makes the scan an inventory only: no file is read, neither the
  // analysis nor the planning pass runs.
  bool parse_content = true;
  ProgressCallback progress_callback;  // empty: nothing is reported
  // The analysis time as ISO-8601; empty means the current time.
  std::string now;
  // Reads one file in this process, from several threads at once (tests
  // use it). Empty: files read through a document library are read in
  // reader processes (see `readers`), the others here.
  std::function<parsers::ParseResult(const std::filesystem::path&)> read;
  // The reader processes to read documents in, started before the scan
  // (the window keeps them from one scan to the next). Empty: the scan
  // starts its own, running `reader_program` (empty: the one beside this
  // program) held to `reader_budgets`, when its first document needs one.
  std::shared_ptr<ReaderPool> readers;
  std::filesystem::path reader_program;
  ReaderBudgets reader_budgets;
  // How long opening, listing or reading one file or folder may wait on the
  // storage before it is given up on (zero: no limit). A file given up on
  // gets an access error; once too many calls are left waiting, the folder
  // is taken to be gone.
  std::chrono::milliseconds storage_timeout{120000};
  // With reading, keeps what reading each file gave in the scan cache and
  // takes the readings of files unchanged since from it instead of reading
  // them again; the result is the same. `cache_folder` empty: the user's
  // cache folder. A cache that cannot be used only means every file is read.
  bool use_cache = false;
  std::filesystem::path cache_folder;
};

// Resolves `folder`, walks it read-only, reads and judges every kept file and
// returns the sorted result. Throws FileNotFoundError
// ("找不到待体检文件夹：<root>") or NotADirectoryError
// ("请选择文件夹，而不是文件：<root>"); failures of one file or folder become
// access errors and the scan goes on. Failures inside the analysis or planning
// pass propagate.
ScanResult scan_folder(const std::filesystem::path& folder, const ScanOptions& options = {});

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_SCAN_FOLDER_H_
