// The small interface over what differs between operating systems: file
// status with Windows attribute bits, directory listing with link tests,
// path text, path resolution and local time. One POSIX and one Windows
// implementation; everything else in the program is portable.

#ifndef QUORVANE_PLATFORM_PLATFORM_H_
#define QUORVANE_PLATFORM_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform {

namespace fs = std::filesystem;

// Windows file attribute bits the scanner tests.
inline constexpr uint32_t kAttributeHidden = 2;
inline constexpr uint32_t kAttributeSystem = 4;

struct FileStatus {
  int64_t size = 0;
  int64_t modified_seconds = 0;  // since the epoch, rounded towards minus infinity
  int32_t modified_nanoseconds = 0;
  uint32_t attributes = 0;  // Windows attribute bits; 0 where there are none
  bool is_directory = false;
  // When the file's data or metadata last changed (POSIX ctime; the NTFS
  // change time on Windows): a write that restores the modification time
  // still moves it. Zero where the source gave none (a Windows listing).
  int64_t changed_seconds = 0;
  int32_t changed_nanoseconds = 0;
  // The file's identity: device and inode (POSIX), volume serial number and
  // file index (Windows). Zero where the source gave none.
  uint64_t device = 0;
  uint64_t file_id = 0;
};

// Status of `path`, following symbolic links. Throws OSError (FileNotFoundError,
// PermissionError, ...) naming the path when it cannot be read.
FileStatus file_status(const fs::path& path);

// The Windows attribute bits of `path` following links, or 0 when the
// platform has none or the status cannot be read.
uint32_t file_attributes(const fs::path& path);

struct DirectoryEntry {
  fs::path path;              // the folder's path joined with the entry's name
  bool is_link = false;       // a symbolic link (on Windows: or a junction)
  bool is_directory = false;  // a folder, or a link to one
  // The Windows attribute bits the listing gave: for a link, the link's own,
  // not its target's. 0 on POSIX, whose listings carry none.
  uint32_t attributes = 0;
  // The entry's status as the listing gave it, the same as file_status would
  // read, so no separate call is needed: on Windows for every entry that is
  // not a link; never on POSIX.
  std::optional<FileStatus> status;
};

// The entries of folder `path` in the order the operating system returns
// them, without "." and "..". Throws OSError naming the folder when it cannot
// be opened or the listing fails part way.
std::vector<DirectoryEntry> list_directory(const fs::path& path);

// The path as UTF-8 text with the platform's separator. Bytes (POSIX) or
// code units (Windows) that do not form valid text become U+FFFD, so the
// result is always valid UTF-8.
std::string path_to_utf8(const fs::path& path);
// The same for a path's native text, without making it a path first.
std::string native_to_utf8(const fs::path::string_type& native);

// The path named by UTF-8 text.
fs::path utf8_to_path(std::string_view text);

// The user's home folder, or an empty path when it is not known.
fs::path home_folder();

// Expands a leading tilde to the home folder, makes the path absolute and
// resolves symbolic links and "." and ".." parts; the path need not exist.
fs::path resolve_path(const fs::path& path);

struct LocalTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utc_offset_seconds = 0;  // in force at that instant, summer time included
};

// The local wall-clock time of `epoch_seconds`. Throws ValueError when it
// cannot be represented.
LocalTime local_time(int64_t epoch_seconds);

// Current time in seconds since the epoch (with fraction).
double now_seconds();

// Opens `path` in the system's default application (or, for an http/file
// URI, the web browser): the Windows shell's "open" action, "open" on macOS,
// "xdg-open" elsewhere, started without a shell with `path` as its one
// argument. Does not wait for the opener; on POSIX systems a thread reaps it
// when it ends. Returns false when nothing could be started. May be called
// from any thread; the Windows shell can block on a slow share, so the
// window calls it from a background thread.
bool open_with_default_application(const fs::path& path);

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_PLATFORM_H_
