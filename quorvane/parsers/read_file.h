// Reading a whole file read-only.

#ifndef QUORVANE_PARSERS_READ_FILE_H_
#define QUORVANE_PARSERS_READ_FILE_H_

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

namespace quorvane::parsers {

// The file's bytes. Throws OSError kinds naming the path, and TextLimitError
// when the file holds more than `max_bytes`, before reading past them.
std::string read_file_bytes(const std::filesystem::path& path,
                            uint64_t max_bytes = std::numeric_limits<uint64_t>::max());

// The first `size` bytes of the file (all of a shorter one). Throws OSError
// kinds naming the path.
std::string read_file_prefix(const std::filesystem::path& path, size_t size);

}  // namespace quorvane::parsers

#endif  // QUORVANE_PARSERS_READ_FILE_H_
