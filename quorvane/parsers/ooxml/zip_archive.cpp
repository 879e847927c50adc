#include "quorvane/parsers/ooxml/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/platform/os_error.h"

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

ZipMemberStream::ZipMemberStream(zip_file* file, std::string name,
                                 const std::exception_ptr* read_failure)
    : file_(file), name_(std::move(name)), read_failure_(read_failure) {}

ZipMemberStream::ZipMemberStream(ZipMemberStream&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      name_(std::move(other.name_)),
      read_failure_(other.read_failure_) {}

ZipMemberStream& ZipMemberStream::operator=(ZipMemberStream&& other) noexcept {
  if (this != &other) {
    if (file_ != nullptr) {
      zip_fclose(file_);
    }
    file_ = std::exchange(other.file_, nullptr);
    name_ = std::move(other.name_);
    read_failure_ = other.read_failure_;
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
    if (*read_failure_) std::rethrow_exception(*read_failure_);
    throw_zip_error(zip_file_get_error(file_), name_);
  }
  return static_cast<size_t>(n);
}

// libzip's source of the archive's bytes when they are read through a file:
// reads go to the file in large requests through a one-block cache, since
// libzip asks for a few bytes at a time and on a network share every
// request is a round trip. Failures are kept here, since they cannot pass
// through the library's C code, and thrown again once it returns.
struct ZipArchive::Reader {
  static constexpr size_t kBlockBytes = size_t{1} << 20;

  ByteSource source;
  uint64_t size = 0;
  uint64_t offset = 0;
  std::string block;
  uint64_t block_start = 0;
  zip_error_t error{};
  std::exception_ptr failure;

  explicit Reader(const ByteSource& bytes) : source(bytes), size(bytes.size()) {
    zip_error_init(&error);
  }
  ~Reader() { zip_error_fini(&error); }

  // Copies up to `length` bytes at `offset` to `out`; -1 after a failure.
  zip_int64_t read(char* out, uint64_t length) {
    uint64_t done = 0;
    try {
      while (done < length && offset < size) {
        if (offset < block_start || offset >= block_start + block.size()) {
          block_start = offset;
          block.resize(static_cast<size_t>(std::min<uint64_t>(kBlockBytes, size - offset)));
          block.resize(source.read_at(block_start, block.data(), block.size()));
          if (block.empty()) break;  // the file shrank
        }
        const uint64_t n = std::min<uint64_t>(length - done, block_start + block.size() - offset);
        std::memcpy(out + done, block.data() + (offset - block_start), n);
        done += n;
        offset += n;
      }
    } catch (...) {
      failure = std::current_exception();
      zip_error_set(&error, ZIP_ER_READ, 0);
      return -1;
    }
    return static_cast<zip_int64_t>(done);
  }

  static zip_int64_t callback(void* state, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    auto* self = static_cast<Reader*>(state);
    switch (command) {
      case ZIP_SOURCE_OPEN:
        self->offset = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return self->read(static_cast<char*>(data), length);
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE:  // the archive owns this reader
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = self->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t to =
            zip_source_seek_compute_offset(self->offset, self->size, data, length, &self->error);
        if (to < 0) return -1;
        self->offset = static_cast<uint64_t>(to);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(self->offset);
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

ZipArchive::ZipArchive(const std::filesystem::path& path) : ZipArchive(ByteSource::open(path)) {}

ZipArchive::ZipArchive(const ByteSource& source)
    : reader_(std::make_unique<Reader>(source)), archive_(nullptr) {
  // libzip takes an empty file for an empty archive; it is no ZIP archive.
  if (source.size() == 0) {
    throw BadZipFile("文件为空，不是有效的ZIP压缩包");
  }
  zip_error_t error;
  zip_error_init(&error);
  const std::string* held = source.held_bytes();
  zip_source_t* zip_source =
      held != nullptr ? zip_source_buffer_create(held->data(), held->size(), 0, &error)
                      : zip_source_function_create(&Reader::callback, reader_.get(), &error);
  if (zip_source == nullptr) {
    zip_error_t copy = error;
    zip_error_fini(&error);
    throw_zip_error(&copy, "");
  }
  archive_ = zip_open_from_source(zip_source, ZIP_RDONLY, &error);
  if (archive_ == nullptr) {
    zip_source_free(zip_source);
    zip_error_t copy = error;
    zip_error_fini(&error);
    if (reader_->failure) std::rethrow_exception(reader_->failure);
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
    if (reader_->failure) std::rethrow_exception(reader_->failure);
    throw_zip_error(zip_get_error(archive_), member.empty() ? "#" + std::to_string(index) : member);
  }
  return ZipMemberStream(file, std::move(member), &reader_->failure);
}

}  // namespace quorvane::parsers::ooxml
