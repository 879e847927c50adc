#include "quorvane/parsers/ooxml/zip_archive.h"

#include <zip.h>

#include <cstdio>
#include <new>
#include <system_error>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/parsers/read_file.h"
#include "quorvane/platform/os_error.h"
#include "quorvane/platform/platform.h"

namespace quorvane::parsers::ooxml {

namespace {

// Raises the error kind that fits an operating-system error number.
[[noreturn]] void throw_system_error(int system_code, const std::string& what) {
  std::string message = what;
  if (system_code != 0) {
    message += "：" + std::generic_category().message(system_code);
  }
  platform::throw_os_error_message(
      system_code != 0 ? std::error_code(system_code, std::generic_category()) : std::error_code(),
      message);
}

// Raises the error kind for a libzip error met while reading member `name`
// (empty while opening the archive itself).
[[noreturn]] void throw_zip_error(const zip_error_t* error, const std::string& name) {
  const int code = zip_error_code_zip(error);
  const int system_code =
      zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
  const std::string where = name.empty() ? std::string("压缩包") : "压缩包成员 " + name;
  switch (code) {
    case ZIP_ER_MEMORY:
      throw std::bad_alloc();
    case ZIP_ER_NOENT:
      if (name.empty()) {
        throw FileNotFoundError("文件不存在");
      }
      throw KeyError("压缩包中没有成员 " + name);
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
      throw_system_error(system_code, where + "读取失败");
    case ZIP_ER_EOF:
      throw EOFError(where + "的数据提前结束");
    case ZIP_ER_CRC:
      throw BadZipFile(where + "的校验和不符");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      throw BadZipFile(where + "的压缩数据已损坏");
    case ZIP_ER_COMPNOTSUPP:
      throw BadZipFile(where + "使用了不支持的压缩方式");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      throw BadZipFile(where + "已加密");
    default:
      throw BadZipFile(name.empty() ? std::string("文件不是有效的ZIP压缩包") : where + "无法读取");
  }
}

// `s` with ASCII capitals made small; other bytes unchanged.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

ZipMemberStream::ZipMemberStream(zip_file* file, std::string name)
    : file_(file), name_(std::move(name)) {}

ZipMemberStream::ZipMemberStream(ZipMemberStream&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), name_(std::move(other.name_)) {}

ZipMemberStream& ZipMemberStream::operator=(ZipMemberStream&& other) noexcept {
  if (this != &other) {
    if (file_ != nullptr) {
      zip_fclose(file_);
    }
    file_ = std::exchange(other.file_, nullptr);
    name_ = std::move(other.name_);
  }
  return *this;
}

ZipMemberStream::~ZipMemberStream() {
  if (file_ != nullptr) {
    zip_fclose(file_);
  }
}

size_t ZipMemberStream::read(char* buffer, size_t capacity) {
  if (file_ == nullptr || capacity == 0) {
    return 0;
  }
  const zip_int64_t n = zip_fread(file_, buffer, capacity);
  if (n < 0) {
    throw_zip_error(zip_file_get_error(file_), name_);
  }
  return static_cast<size_t>(n);
}

ZipArchive::ZipArchive(const std::filesystem::path& path) : archive_(nullptr) {
  // libzip takes an empty file for an empty archive; it is no ZIP archive.
  std::error_code ec;
  const auto file_size = std::filesystem::file_size(path, ec);
  if (!ec && file_size == 0) {
    throw BadZipFile("文件为空，不是有效的ZIP压缩包");
  }

  // Opened for reading only; libzip reads through this handle.
  std::FILE* file = platform::open_read_only(path);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (source == nullptr) {
    std::fclose(file);
    zip_error_t copy = error;
    zip_error_fini(&error);
    throw_zip_error(&copy, "");
  }
  archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive_ == nullptr) {
    zip_source_free(source);
    zip_error_t copy = error;
    zip_error_fini(&error);
    throw_zip_error(&copy, "");
  }
  zip_error_fini(&error);
}

ZipArchive::~ZipArchive() {
  if (archive_ != nullptr) {
    zip_discard(archive_);
  }
}

size_t ZipArchive::size() const {
  const zip_int64_t n = zip_get_num_entries(archive_, 0);
  return n < 0 ? 0 : static_cast<size_t>(n);
}

std::string ZipArchive::name(size_t index) const {
  const char* name = zip_get_name(archive_, index, 0);
  return name == nullptr ? std::string() : std::string(name);
}

std::optional<size_t> ZipArchive::find(std::string_view name) const {
  const std::string key(name);
  const zip_int64_t exact = zip_name_locate(archive_, key.c_str(), 0);
  if (exact >= 0) {
    return static_cast<size_t>(exact);
  }
  // libzip's own case-insensitive lookup folds with the C locale; fold
  // ASCII explicitly so the result never depends on the process locale.
  if (!folded_names_) {
    folded_names_.emplace();
    const size_t count = size();
    for (size_t i = 0; i < count; ++i) {
      const char* candidate = zip_get_name(archive_, i, 0);
      if (candidate != nullptr) folded_names_->emplace(ascii_lower(candidate), i);
    }
  }
  const auto found = folded_names_->find(ascii_lower(name));
  if (found == folded_names_->end()) {
    return std::nullopt;
  }
  return found->second;
}

ZipMemberStream ZipArchive::open(std::string_view name) const {
  const std::optional<size_t> index = find(name);
  if (!index) {
    throw KeyError("压缩包中没有成员 " + std::string(name));
  }
  return open(*index);
}

ZipMemberStream ZipArchive::open(size_t index) const {
  std::string member = name(index);
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (file == nullptr) {
    throw_zip_error(zip_get_error(archive_), member.empty() ? "#" + std::to_string(index) : member);
  }
  return ZipMemberStream(file, std::move(member));
}

}  // namespace quorvane::parsers::ooxml
