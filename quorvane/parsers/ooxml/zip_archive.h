// Read-only access to the members of a ZIP archive, on libzip.
//
// An archive is read from the file's bytes (held in memory, or read through
// a file opened once) and its members are read as streams, piece by piece, so that a member of any
// inflated size takes only a fixed buffer. Failures are exceptions of quorvane/errors.h:
//   - a file that is not a ZIP archive (random bytes, an empty file, a
//     truncated archive, an encrypted OLE container): BadZipFile;
//   - a member that is not in the archive: KeyError;
//   - damaged member data (CRC mismatch, broken compressed data, an
//     encrypted or unsupported member): BadZipFile; data that ends early:
//     EOFError;
//   - operating-system failures: OSError or one of its kinds.
//
// An archive is owned by one caller; different archives may be used from
// different threads at once.

#ifndef QUORVANE_PARSERS_OOXML_ZIP_ARCHIVE_H_
#define QUORVANE_PARSERS_OOXML_ZIP_ARCHIVE_H_

#include <cstddef>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "quorvane/parsers/byte_source.h"

struct zip;
struct zip_file;

namespace quorvane::parsers::ooxml {

// One member opened for reading. Valid while its archive is open.
class ZipMemberStream {
 public:
  ZipMemberStream(ZipMemberStream&& other) noexcept;
  ZipMemberStream& operator=(ZipMemberStream&& other) noexcept;
  ZipMemberStream(const ZipMemberStream&) = delete;
  ZipMemberStream& operator=(const ZipMemberStream&) = delete;
  ~ZipMemberStream();

  // Reads up to `capacity` inflated bytes into `buffer` and returns how many
  // were read; 0 means the member has ended (its checksum has then been
  // verified). Throws BadZipFile or EOFError for damaged data.
  size_t read(char* buffer, size_t capacity);

  // The member's name, for messages.
  const std::string& name() const { return name_; }

 private:
  friend class ZipArchive;
  ZipMemberStream(zip_file* file, std::string name, const std::exception_ptr* read_failure);

  zip_file* file_;
  std::string name_;
  // The failure of the archive's last read of the file, if any.
  const std::exception_ptr* read_failure_;
};

class ZipArchive {
 public:
  // Opens the file at `path` read-only. Throws BadZipFile when it is not a
  // ZIP archive, OSError kinds when it cannot be opened.
  explicit ZipArchive(const std::filesystem::path& path);
  // Reads the archive from `source`, which it keeps. Throws BadZipFile when
  // it is not a ZIP archive, OSError kinds when the file cannot be read.
  explicit ZipArchive(const ByteSource& source);
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  ~ZipArchive();

  // Number of members, and the name of member `index` (0-based, in the order
  // of the archive's central directory).
  size_t size() const;
  std::string name(size_t index) const;

  // The index of the member called `name`: an exact match, or else an ASCII
  // case-insensitive one (package part names ignore case). Nothing when
  // there is none.
  std::optional<size_t> find(std::string_view name) const;

  // Opens member `name` (looked up as find() does) or member `index` as a
  // stream. Throws KeyError when there is no such member, BadZipFile when it
  // cannot be read (encrypted, unsupported compression).
  ZipMemberStream open(std::string_view name) const;
  ZipMemberStream open(size_t index) const;

 private:
  struct Reader;

  std::unique_ptr<Reader> reader_;
  zip* archive_;
  // Member names in ASCII lower case to the first member of each, built on
  // the first lookup that needs it, so that many case-insensitive lookups do
  // not each go through every member.
  mutable std::optional<std::unordered_map<std::string, size_t>> folded_names_;
};

}  // namespace quorvane::parsers::ooxml

#endif  // QUORVANE_PARSERS_OOXML_ZIP_ARCHIVE_H_
