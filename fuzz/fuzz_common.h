// Helpers shared by the fuzz targets.

#ifndef QUORVANE_FUZZ_FUZZ_COMMON_H_
#define QUORVANE_FUZZ_FUZZ_COMMON_H_

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "quorvane/models/vocabulary.h"
#include "quorvane/parsers/parse_document.h"
#include "quorvane/parsers/parse_result.h"

namespace quorvane::fuzz {

// A scratch file for this process with extension `extension`: one per
// process and extension, reused by every run, removed at exit.
inline const std::filesystem::path& scratch_file(const std::string& extension) {
  static const std::filesystem::path kDirectory = [] {
    std::filesystem::path d =
        std::filesystem::temp_directory_path() / ("quorvane-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(
          std::filesystem::temp_directory_path() / ("quorvane-fuzz-" + std::to_string(::getpid())),
          ignored);
    });
    return d;
  }();
  static std::filesystem::path paths[8];
  static std::string extensions[8];
  for (int i = 0; i < 8; ++i) {
    if (extensions[i] == extension) return paths[i];
    if (extensions[i].empty()) {
      extensions[i] = extension;
      paths[i] = kDirectory / ("input" + extension);
      return paths[i];
    }
  }
  std::abort();
}

// Reads `path` and checks the promises of parse_document(): it returned
// (a throw would end the process), and a SPECIAL result says why.
inline void parse_and_check(const std::filesystem::path& path) {
  const parsers::ParseResult result = parsers::parse_document(path);
  if (result.status == models::SPECIAL && result.issue.empty()) std::abort();
}

}  // namespace quorvane::fuzz

#endif  // QUORVANE_FUZZ_FUZZ_COMMON_H_
