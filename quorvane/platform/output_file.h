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
#include <vector>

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

// One file of a set of outputs: its final path, and what writes its content
// into the temporary file it is given.
struct PendingOutput {
  fs::path path;
  std::function<void(const fs::path& temporary)> write;
};

// Makes every path of `outputs` hold what its `write` writes, all or none:
// each is written to a fresh temporary file beside its final name and
// synced, and only when all are complete are they renamed into place, one
// after another, in order. When a write or a sync throws, every temporary
// file is removed, no final file is touched, and the failure passes on; a
// failure of this project's kinds that names a temporary file names its
// final path instead. A final name taken by a folder is found before any
// rename (IsADirectoryError naming it). A rename that fails all the same,
// which needs the folder to change under the program, stops the renames
// there.
void replace_together(const std::vector<PendingOutput>& outputs);

// Makes `path` hold what `write` writes, as replace_together does for a set
// of one.
void replace_atomically(const fs::path& path, const std::function<void(const fs::path&)>& write);

// Makes `path` hold exactly `bytes`, as replace_atomically does.
void write_file_atomically(const fs::path& path, std::string_view bytes);

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_OUTPUT_FILE_H_
