// Reading files in child processes, so that one file cannot hang, crash or
// exhaust the scan: a file read through a document library (PDF, Word,
// spreadsheet, presentation) goes to a reader process (see ReaderPool),
// which has a time budget per file and a memory cap; plain text is read in
// this process. This file holds what the scanner and the reader program
// share, and the reader program's main function.

#ifndef QUORVANE_SCANNER_READER_PROCESS_H_
#define QUORVANE_SCANNER_READER_PROCESS_H_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quorvane::scanner {

// Failure texts of files a reader process could not finish.
inline constexpr const char* kTimeoutIssue = "文件读取异常（TimeoutError）";
inline constexpr const char* kCrashIssue = "文件可能损坏或格式异常（ReaderCrash）";

struct ReaderBudgets {
  // Two minutes of processor time per file: reading a genuine document of
  // thousands of pages takes seconds to tens of seconds on an ordinary
  // machine, while crafted files (forms nested many levels deep,
  // decompression bombs) can run for days. Past this a file is reported,
  // not waited for. Processor time, not time on the clock: on a machine
  // whose cores are all busy a reader may get a small share of one, and an
  // ordinary document must not fail for that.
  std::chrono::milliseconds cpu_time_per_file{120000};
  // Ten minutes on the clock per file, for a reader that waits instead of
  // working: a file read from storage that stopped answering.
  std::chrono::milliseconds wall_time_per_file{600000};
  // Two GiB of address space per reader process: the text of one file is
  // capped far below this, and with one process per core the scan stays
  // within the memory of an ordinary office machine. Past this an
  // allocation fails and the file is reported as MemoryError. Address
  // sanitizers reserve terabytes of address space, so sanitizer builds run
  // without a cap.
  int64_t memory_bytes = int64_t{2} << 30;

  bool operator==(const ReaderBudgets&) const = default;
};

// The status a reader process exits with when a file used up its
// processor time.
inline constexpr int kCpuTimeExitCode = 152;

// The arguments a reader program is started with to hold it to `budgets`
// (those it applies itself).
std::vector<std::string> reader_arguments(const ReaderBudgets& budgets);

// The reader program shipped beside the running executable
// ("quorvane_reader", with ".exe" on Windows).
std::filesystem::path default_reader_program();

// Plain text up to this size is read in the scanning process: a reader
// process would add more than it saves. Larger text is read in a reader
// process, under its time budget and memory cap like any document.
inline constexpr uint64_t kTextReadInProcessBytes = uint64_t{4} << 20;

// True when the file at `path`, of `size` bytes, is read in a reader
// process: every kind read through a document library, and plain text of
// more than kTextReadInProcessBytes.
bool reads_in_reader_process(const std::filesystem::path& path, uint64_t size);

// The main function of the reader program, started with `arguments` (those
// of reader_arguments, without the program's own name): prepares the
// document libraries, then reads request frames from standard input and
// answers each with a reply frame on standard output, in order, until its
// input ends. Each file may use the processor time of the budget it was
// started with; past it the process exits with kCpuTimeExitCode.
// `before_read`, when given, is called with each path before it is read
// (tests use it to make a reader misbehave). Returns the exit status.
int reader_main(const std::vector<std::string>& arguments,
                const std::function<void(const std::filesystem::path&)>& before_read = {});

}  // namespace quorvane::scanner

#endif  // QUORVANE_SCANNER_READER_PROCESS_H_
