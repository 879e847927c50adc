// Reading a whole file read-only.

#ifndef QUORVANE_PARSERS_READ_FILE_H_
#define QUORVANE_PARSERS_READ_FILE_H_

#include <cstdio>
#include <filesystem>
#include <string>

namespace quorvane {

// Opens `path` for reading only; the caller closes the stream. The open never
// waits: a named pipe without a writer reads as empty instead of stopping the
// scan. Throws OSError kinds naming the path.
std::FILE* open_read_only(const std::filesystem::path& path);

// The file's bytes. Throws OSError kinds naming the path.
std::string read_file_bytes(const std::filesystem::path& path);

}  // namespace quorvane

#endif  // QUORVANE_PARSERS_READ_FILE_H_
