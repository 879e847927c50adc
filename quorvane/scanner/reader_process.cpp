#include "quorvane/scanner/reader_process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/models/file_types.h"
#include "quorvane/parsers/parse_document.h"
#include "quorvane/platform/child_process.h"
#include "quorvane/platform/cpu_limit.h"
#include "quorvane/platform/executable_path.h"
#include "quorvane/platform/memory_reuse.h"
#include "quorvane/platform/platform.h"
#include "quorvane/platform/read_only_file.h"
#include "quorvane/scanner/reader_protocol.h"

namespace quorvane::scanner {

namespace fs = std::filesystem;

namespace {

// The argument that carries the processor time a file may use, in
// milliseconds.
constexpr const char* kCpuTimeArgument = "--cpu-ms=";

// Reads exactly `size` bytes from `file`; false at its end.
bool read_fully(std::FILE* file, char* out, size_t size) {
  return size == 0 || std::fread(out, 1, size, file) == size;
}

// As read_file_and_summarize, but through `file`, the file passed by the
// scanner, instead of opening `path`: a handle that is no ordinary file
// fails as such a path would.
FileReading read_passed_file(const fs::path& path,
                             std::shared_ptr<const platform::ReadOnlyFile> file) {
  // Kinds that are not read are told by name alone, as parse_document does
  // without opening anything.
  if (!parsers::reads_content(path)) return read_file_and_summarize(path, nullptr);
  parsers::ByteSource source;
  try {
    source = parsers::ByteSource::from_file(std::move(file));
  } catch (const std::exception& failure) {
    return FileReading{parsers::special_result(parsers::failure_issue(failure)), {}};
  }
  return read_file_and_summarize(path, &source);
}

// Prepares everything the first file would otherwise prepare on its own
// time: the PDF library's global tables, the compiled patterns of the text
// summary and the Unicode tables, by reading a blank PDF page and
// summarising a line of text. A reader does this as soon as it starts,
// while the scanner is still walking the folder.
void prepare_for_reading() {
  try {
    static constexpr char kBlankPage[] =
        "%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
        "2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\n"
        "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]>> endobj\n"
        "trailer <</Root 1 0 R>>\n";
    const parsers::ByteSource blank =
        parsers::ByteSource::held(std::make_shared<std::string>(kBlankPage, sizeof kBlankPage - 1));
    read_and_summarize("prepare.pdf", [&blank](const fs::path& p) {
      parsers::ParseResult result = parsers::parse_from_source(p, blank);
      result.text = "合同编号 HT-2024-001，联系人张三，电话 13800138000，邮箱 a@example.com。";
      return result;
    });
  } catch (const std::exception&) {
    // Nothing is prepared; the first file prepares it.
  }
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

bool reads_in_reader_process(const fs::path& path, uint64_t size) {
  const models::Reader reader =
      models::extension_row(platform::path_to_utf8(path.filename())).reader;
  return models::reads_through_library(reader) ||
         (reader == models::Reader::kText && size > kTextReadInProcessBytes);
}

std::vector<std::string> reader_arguments(const ReaderBudgets& budgets) {
  return {std::string(kCpuTimeArgument) + std::to_string(budgets.cpu_time_per_file.count())};
}

int reader_main(const std::vector<std::string>& arguments,
                const std::function<void(const fs::path&)>& before_read) {
  platform::use_binary_standard_streams();
  platform::keep_freed_memory_for_reuse();
  std::chrono::milliseconds cpu_time_per_file{0};
  for (const std::string& argument : arguments) {
    if (argument.rfind(kCpuTimeArgument, 0) == 0) {
      cpu_time_per_file = std::chrono::milliseconds(
          std::strtoll(argument.c_str() + std::strlen(kCpuTimeArgument), nullptr, 10));
    }
  }
  prepare_for_reading();
  std::FILE* in = stdin;
  std::FILE* out = stdout;
  std::string header(kFrameHeaderSize, '\0');
  while (read_fully(in, header.data(), header.size())) {
    uint64_t length = 0;
    ReadRequest request;
    std::optional<parsers::ByteSource> source;
    std::shared_ptr<const platform::ReadOnlyFile> passed;
    // The file's processor time counts from here, with its content.
    platform::end_process_past_cpu_time(cpu_time_per_file, kCpuTimeExitCode);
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
        reading = read_file_and_summarize(path, &*source);
      } else if (passed) {
        reading = read_passed_file(path, passed);
      } else {
        reading = read_file_and_summarize(path, nullptr);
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
