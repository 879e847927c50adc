// ByteSource: the bytes of one file as a reader sees them, either held in
// memory (the scan read the whole file ahead of parsing) or read on demand
// through a file opened once.

#ifndef QUORVANE_PARSERS_BYTE_SOURCE_H_
#define QUORVANE_PARSERS_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "quorvane/platform/read_only_file.h"

namespace quorvane::parsers {

// Cheap to copy: copies share the bytes or the open file.
class ByteSource {
 public:
  // The file's bytes, already read whole.
  static ByteSource held(std::shared_ptr<const std::string> bytes);
  // Bytes read through `file` when asked for. Throws SpecialFileError when
  // the file is not an ordinary file.
  static ByteSource from_file(std::shared_ptr<const platform::ReadOnlyFile> file);
  // Opens `path` read-only (see platform::ReadOnlyFile) and reads through it.
  // Throws OSError kinds naming the path, SpecialFileError for a device,
  // pipe or socket.
  static ByteSource open(const std::filesystem::path& path);

  // The number of bytes: the held bytes' count, or the file's size when it
  // was opened.
  uint64_t size() const;

  // Reads up to `size` bytes at `offset` into `out`; fewer only at the end.
  // Throws OSError kinds.
  size_t read_at(uint64_t offset, char* out, size_t size) const;

  // The held bytes, or nullptr when the bytes are read through a file.
  const std::string* held_bytes() const { return bytes_.get(); }

  // The file the bytes are read through, or nullptr when they are held.
  const platform::ReadOnlyFile* file() const { return file_.get(); }

  // The first `size` bytes (all of a shorter source).
  std::string prefix(size_t size) const;

  // Every byte. Held bytes are viewed where they are; otherwise the file is
  // read to its end into `storage` and the view is of that. Throws
  // TextLimitError, naming `path`, when there are more than `max_bytes`,
  // before reading past them.
  std::string_view whole(std::string& storage, const std::filesystem::path& path,
                         uint64_t max_bytes = std::numeric_limits<uint64_t>::max()) const;

 private:
  std::shared_ptr<const std::string> bytes_;
  std::shared_ptr<const platform::ReadOnlyFile> file_;
};

}  // namespace quorvane::parsers

#endif  // QUORVANE_PARSERS_BYTE_SOURCE_H_
