// Writing output files so that a final name only ever holds a complete file:
// the content goes to a fresh temporary file beside the final one, is forced
// to the storage device, and only then renamed over the final name in one
// step. A failure part way leaves an older file of that name as it was.

#ifndef QUORVANE_PLATFORM_OUTPUT_FILE_H_
#define QUORVANE_PLATFORM_OUTPUT_FILE_H_

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quorvane::platform {

namespace fs = std::filesystem;

// Creates a new, empty file in `folder` whose name is `prefix` followed by a
// random part and ".tmp", never reusing an existing name, and returns its
// path. Throws OSError kinds naming the folder.
fs::path create_unique_file(const fs::path& folder, std::string_view prefix);

// Replaces the content of the existing file `path` by `bytes` and forces it
// to the storage device. Throws OSError kinds naming the path (a full disk is
// an OSError with ENOSPC).
void write_whole_file(const fs::path& path, std::string_view bytes);

// A name for a new temporary file: `prefix`, eight random letters or digits
// and ".tmp".
std::string unique_file_name(std::string_view prefix);

// Forces the content of the file `path` to the storage device. Throws OSError
// kinds naming the path.
void sync_file(const fs::path& path);

// Renames file `from` to `to`, replacing a file of that name in one step.
// Throws OSError kinds naming `to`.
void replace_file(const fs::path& from, const fs::path& to);

// Removes the file `path` if it exists; failures are ignored.
void remove_file_quietly(const fs::path& path) noexcept;

// Makes `path` hold what `write` writes: `write` is called with the path of a
// fresh temporary file in the same folder, which is then synced and renamed
// over `path`. When `write`, the sync or the rename throws, the temporary
// file is removed, `path` is left as it was and the exception passes on.
void replace_atomically(const fs::path& path, const std::function<void(const fs::path&)>& write);

// Makes `path` hold exactly `bytes`, as replace_atomically does.
void write_file_atomically(const fs::path& path, std::string_view bytes);

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_OUTPUT_FILE_H_
