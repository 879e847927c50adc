// Reading a whole file read-only.

#ifndef QUORVANE_PARSERS_READ_FILE_H_
#define QUORVANE_PARSERS_READ_FILE_H_

#include <filesystem>
#include <string>

namespace quorvane {

// The file's bytes. Throws OSError kinds naming the path.
std::string read_file_bytes(const std::filesystem::path& path);

}  // namespace quorvane

#endif  // QUORVANE_PARSERS_READ_FILE_H_
