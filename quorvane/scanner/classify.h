// Classifying a file by the extension table (models/file_types.h), and the
// ignore rules of the folder walk.

#ifndef QUORVANE_SCANNER_CLASSIFY_H_
#define QUORVANE_SCANNER_CLASSIFY_H_

#include <cstdint>
#include <filesystem>
#include <string>

namespace quorvane::scanner {

inline constexpr const char* IGNORED_NAMES[] = {".ds_store", "thumbs.db", "desktop.ini"};
inline constexpr const char* IGNORED_DIRECTORIES[] = {"$recycle.bin", "system volume information",
                                                      "__pycache__"};
inline constexpr const char* IGNORED_PREFIXES[] = {"~$", ".~lock."};

struct Classification {
  std::string category;
  std::string display_type;
  std::string note;

  bool operator==(const Classification&) const = default;
};

// (category, display type, note) of a file by its lower-cased suffix.
Classification classify_file(const std::filesystem::path& path);

// True when the walk leaves the entry out: a name starting with ".", an
// ignored name, an ignored prefix, or the Windows hidden or system attribute
// (read following links; 0 where the platform has none or the status cannot
// be read). Touches the disk on Windows.
bool should_ignore(const std::filesystem::path& path);

// The same test with the entry's Windows attribute bits, following links,
// already known (as a listing gives them for an entry that is not a link):
// touches no disk.
bool should_ignore(const std::filesystem::path& path, uint32_t attributes);

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_CLASSIFY_H_
