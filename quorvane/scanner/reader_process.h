// Reading files in child processes, so that one file cannot hang, crash or
// exhaust the scan: a file read through a document library (PDF, Word,
// spreadsheet, presentation) goes to a reader process, which has a time
// budget per file and a memory cap; plain text is read in this process.

#ifndef QUORVANE_SCANNER_READER_PROCESS_H_
#define QUORVANE_SCANNER_READER_PROCESS_H_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "quorvane/parsers/byte_source.h"
#include "quorvane/platform/child_process.h"
#include "quorvane/scanner/file_reading.h"

namespace quorvane::scanner {

// Failure texts of files a reader process could not finish.
inline constexpr const char* kTimeoutIssue = "文件读取异常（TimeoutError）";
inline constexpr const char* kCrashIssue = "文件可能损坏或格式异常（ReaderCrash）";

struct ReaderBudgets {
  // Two minutes per file: reading a genuine document of thousands of pages
  // takes seconds to tens of seconds on an ordinary machine, while crafted
  // files (forms nested many levels deep, decompression bombs) can run for
  // days. Past this a file is reported, not waited for.
  std::chrono::milliseconds time_per_file{120000};
  // Two GiB of address space per reader process: the text of one file is
  // capped far below this, and with one process per core the scan stays
  // within the memory of an ordinary office machine. Past this an
  // allocation fails and the file is reported as MemoryError. Address
  // sanitizers reserve terabytes of address space, so sanitizer builds run
  // without a cap.
  int64_t memory_bytes = int64_t{2} << 30;
};

// The reader program shipped beside the running executable
// ("quorvane_reader", with ".exe" on Windows).
std::filesystem::path default_reader_program();

// True when `path` is read through a document library, and so in a reader
// process.
bool reads_in_reader_process(const std::filesystem::path& path);

// One reader process, started on the first read and started afresh after a
// file that it could not finish.
class ReaderProcess {
 public:
  explicit ReaderProcess(std::filesystem::path program, ReaderBudgets budgets = {});
  ~ReaderProcess();
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  // The reading of `path`, as read_and_summarize with parse_document gives
  // it, made in the reader process. A file the process
  // does not finish within the time budget, a process that crashes or dies,
  // and a reply that is malformed or truncated each end that process and
  // give a SPECIAL result with kTimeoutIssue or kCrashIssue; the next read
  // starts a new one. When no process can be started the file gets the
  // missing-component failure text. Never throws for the file's reasons.
  // With `source` holding the file's bytes, they are handed to the process;
  // with `source` reading through an open file, that file is passed to the
  // process. Either way the process does not open the file again. Without a
  // source, or when the file cannot be passed, the process opens `path`.
  FileReading read(const std::filesystem::path& path, const parsers::ByteSource* source = nullptr);

  // The running process's identifier, or 0 when none runs.
  int64_t process_id() const;

 private:
  std::filesystem::path program_;
  ReaderBudgets budgets_;
  std::unique_ptr<platform::ChildProcess> child_;
};

// Reads and summarises `path`: in this thread's reader process (started
// with `program` and `budgets`) when reads_in_reader_process(path), else here
// with parse_document. Each thread keeps its own reader process until it
// ends. With `source`, the bytes are taken from it instead of opening the
// file.
FileReading read_isolated(const std::filesystem::path& path, const std::filesystem::path& program,
                          const ReaderBudgets& budgets = {},
                          const parsers::ByteSource* source = nullptr);

// The main function of the reader program: reads request frames from
// standard input and answers each with a reply frame on standard output,
// until its input ends. `before_read`, when given, is called with each path
// before it is read (tests use it to make a reader misbehave). Returns the
// exit status.
int reader_main(const std::function<void(const std::filesystem::path&)>& before_read = {});

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_READER_PROCESS_H_
