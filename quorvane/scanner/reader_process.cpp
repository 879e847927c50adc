#include "quorvane/scanner/reader_process.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/models/file_types.h"
#include "quorvane/parsers/parse_document.h"
#include "quorvane/platform/executable_path.h"
#include "quorvane/platform/memory_reuse.h"
#include "quorvane/platform/platform.h"
#include "quorvane/platform/read_only_file.h"
#include "quorvane/platform/thread_exit.h"
#include "quorvane/scanner/reader_protocol.h"

namespace quorvane::scanner {

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Reads exactly `size` bytes from `file`; false at its end.
bool read_fully(std::FILE* file, char* out, size_t size) {
  return size == 0 || std::fread(out, 1, size, file) == size;
}

// As parse_document, but through `file`, the file passed by the scanner,
// instead of opening `path`: a handle that is no ordinary file fails as such
// a path would.
parsers::ParseResult parse_passed_file(const fs::path& path,
                                       std::shared_ptr<const platform::ReadOnlyFile> file) {
  // Kinds that are not read are told by name alone, as parse_document does
  // without opening anything.
  if (!parsers::reads_content(path)) return parsers::parse_document(path);
  parsers::ByteSource source;
  try {
    source = parsers::ByteSource::from_file(std::move(file));
  } catch (const std::exception& failure) {
    return parsers::special_result(parsers::failure_issue(failure));
  }
  return parsers::parse_from_source(path, source);
}

}  // namespace

fs::path default_reader_program() {
#ifdef _WIN32
  const char* name = "quorvane_reader.exe";
#else
  const char* name = "quorvane_reader";
#endif
  return platform::executable_path().parent_path() / name;
}

bool reads_in_reader_process(const fs::path& path) {
  return models::reads_through_library(
      models::extension_row(platform::path_to_utf8(path.filename())).reader);
}

ReaderProcess::ReaderProcess(fs::path program, ReaderBudgets budgets)
    : program_(std::move(program)), budgets_(budgets) {}

ReaderProcess::~ReaderProcess() = default;

int64_t ReaderProcess::process_id() const { return child_ ? child_->id() : 0; }

FileReading ReaderProcess::read(const fs::path& path, const parsers::ByteSource* source) {
  if (!child_) {
    platform::ChildOptions options;
    options.memory_cap_bytes = kSanitized ? 0 : budgets_.memory_bytes;
    try {
      child_ =
          std::make_unique<platform::ChildProcess>(program_, std::vector<std::string>{}, options);
    } catch (const OSError& error) {
      return FileReading{
          parsers::special_result(parsers::failure_issue(MissingComponentError(error.what()))), {}};
    }
  }
  const auto deadline = platform::ChildProcess::Clock::now() + budgets_.time_per_file;
  // Any failure ends this process; the next file gets a fresh one.
  auto fail = [&](const char* issue) {
    child_.reset();
    return FileReading{parsers::special_result(issue), {}};
  };
  const std::string* content = source != nullptr ? source->held_bytes() : nullptr;
  ReadRequest request{path};
  if (content != nullptr) {
    request.content = RequestContent::kBytes;
    request.content_size = content->size();
  } else if (source != nullptr && source->file() != nullptr) {
    // The reader reads through the file this process opened rather than
    // opening it a second time; where it cannot be passed, it opens the path.
    if (const std::optional<uint64_t> passed = child_->pass_file(*source->file())) {
      request.content = RequestContent::kPassedFile;
      request.passed_file = *passed;
    }
  }
  if (!child_->write_all(encode_request(request))) return fail(kCrashIssue);
  if (content != nullptr && !child_->write_all(*content)) return fail(kCrashIssue);

  std::string header(kFrameHeaderSize, '\0');
  auto status = child_->read_exact(header.data(), header.size(), deadline);
  if (status == platform::ChildProcess::ReadStatus::kTimedOut) return fail(kTimeoutIssue);
  if (status != platform::ChildProcess::ReadStatus::kOk) return fail(kCrashIssue);
  uint64_t length = 0;
  try {
    length = decode_header(header, FrameKind::kReply);
  } catch (const ValueError&) {
    return fail(kCrashIssue);
  }
  std::string payload(static_cast<size_t>(length), '\0');
  status = child_->read_exact(payload.data(), payload.size(), deadline);
  if (status == platform::ChildProcess::ReadStatus::kTimedOut) return fail(kTimeoutIssue);
  if (status != platform::ChildProcess::ReadStatus::kOk) return fail(kCrashIssue);
  try {
    return decode_reply(payload);
  } catch (const ValueError&) {
    return fail(kCrashIssue);
  }
}

FileReading read_isolated(const fs::path& path, const fs::path& program,
                          const ReaderBudgets& budgets, const parsers::ByteSource* source) {
  if (!reads_in_reader_process(path)) {
    if (source == nullptr) return read_and_summarize(path, parsers::parse_document);
    return read_and_summarize(
        path, [source](const fs::path& p) { return parsers::parse_from_source(p, *source); });
  }
  // One reader process per reading thread; it ends with the thread. Held
  // through a plain pointer (see platform/thread_exit.h).
  struct ThreadReader {
    std::unique_ptr<ReaderProcess> reader;
    fs::path program;
    ReaderBudgets budgets;
  };
  thread_local ThreadReader* state = nullptr;
  if (state == nullptr) {
    auto created = std::make_unique<ThreadReader>();
    platform::at_thread_exit([](void* p) { delete static_cast<ThreadReader*>(p); }, created.get());
    state = created.release();
  }
  if (!state->reader || state->program != program ||
      state->budgets.time_per_file != budgets.time_per_file ||
      state->budgets.memory_bytes != budgets.memory_bytes) {
    state->reader = std::make_unique<ReaderProcess>(program, budgets);
    state->program = program;
    state->budgets = budgets;
  }
  return state->reader->read(path, source);
}

int reader_main(const std::function<void(const fs::path&)>& before_read) {
  platform::use_binary_standard_streams();
  platform::keep_freed_memory_for_reuse();
  std::FILE* in = stdin;
  std::FILE* out = stdout;
  std::string header(kFrameHeaderSize, '\0');
  while (read_fully(in, header.data(), header.size())) {
    uint64_t length = 0;
    ReadRequest request;
    std::optional<parsers::ByteSource> source;
    std::shared_ptr<const platform::ReadOnlyFile> passed;
    try {
      length = decode_header(header, FrameKind::kRequest);
      std::string payload(static_cast<size_t>(length), '\0');
      if (!read_fully(in, payload.data(), payload.size())) return 1;
      request = decode_request(payload);
      if (request.content == RequestContent::kBytes) {
        auto content =
            std::make_shared<std::string>(static_cast<size_t>(request.content_size), '\0');
        if (!read_fully(in, content->data(), content->size())) return 1;
        source = parsers::ByteSource::held(std::move(content));
      } else if (request.content == RequestContent::kPassedFile) {
        try {
          passed = platform::receive_passed_file(request.passed_file, request.path);
        } catch (const OSError&) {
          // Nothing usable came with the request: the path is opened instead.
        }
      }
    } catch (const ValueError&) {
      return 1;  // the parent sees the reply missing and reports the file
    } catch (const std::bad_alloc&) {
      return 1;
    }
    const fs::path& path = request.path;
    FileReading reading;
    try {
      if (before_read) before_read(path);
      if (source) {
        reading = read_and_summarize(
            path, [&source](const fs::path& p) { return parsers::parse_from_source(p, *source); });
      } else if (passed) {
        reading = read_and_summarize(
            path, [&passed](const fs::path& p) { return parse_passed_file(p, passed); });
      } else {
        reading = read_and_summarize(path, parsers::parse_document);
      }
    } catch (const std::bad_alloc&) {
      reading = FileReading{parsers::special_result("文件读取异常（MemoryError）"), {}};
    } catch (const std::exception& failure) {
      reading = FileReading{parsers::special_result(parsers::failure_issue(failure)), {}};
    }
    std::string reply;
    try {
      reply = encode_reply(reading);
    } catch (const std::bad_alloc&) {
      reply = encode_reply(FileReading{parsers::special_result("文件读取异常（MemoryError）"), {}});
    }
    if (std::fwrite(reply.data(), 1, reply.size(), out) != reply.size() || std::fflush(out) != 0) {
      return 1;
    }
  }
  return 0;
}

}  // namespace quorvane::scanner
