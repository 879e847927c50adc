// Benchmark of writing both workbooks.
//
//   bench_export [--records N] [--openpyxl PYTHON]
//
// Generates N (default 200,000) records with long Chinese paths and issue
// texts and writes the rectification and the inventory workbook from them,
// once row by row in constant memory and once holding the whole workbook.
// Each mode runs in a child process so that its peak memory is its own; the
// figure reported is the peak above the memory the records already take.
// With --openpyxl, the same records are also written by
// bench/openpyxl_export.py under that Python (which must have openpyxl), and
// the ratio of the times is printed.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "quorvane/models/vocabulary.h"
#include "quorvane/workbooks/export_workbooks.h"

namespace fs = std::filesystem;
using namespace quorvane;

namespace {

// Every entry is two Chinese characters, so a call such as words(rng, 5) yields ten characters.
const char* kWords[] = {"合同", "客户", "销售", "报价", "制度", "流程", "员工", "培训",
                        "产品", "说明", "财务", "预算", "项目", "计划", "质量", "安全"};
// make_records joins two independent draws from this list, so one record can carry the same issue
// twice.
const char* kIssues[] = {"有效内容过少",
                         "文件名不清楚",
                         "存在多个版本，需确认最终版本",
                         "疑似包含个人或敏感信息：手机号",
                         "第一版暂不支持读取此类文件",
                         "正式表头前存在合并标题、说明或空行"};
const char* kStatuses[] = {models::READY, models::NEEDS_WORK, models::NOT_READY};
const char* kPriorities[] = {models::HIGH, models::MEDIUM, models::LOW};

// Draws with replacement from the caller's generator, so the calls share one random sequence and
// an added draw changes the words that follow. Zero or a negative n gives an empty string and
// draws nothing.
std::string words(std::mt19937& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kWords[rng() % std::size(kWords)];
  return s;
}

// The fixed seed makes the sequence of draws repeat from run to run. The list is built once and
// then used by both modes and by the openpyxl comparison.
std::vector<models::FileRecord> make_records(int count) {
  std::mt19937 rng(7);
  std::vector<models::FileRecord> records;
  // Reserving avoids regrowth, whose freed blocks could remain in the resident size that run_mode
  // takes as its baseline.
  records.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    models::FileRecord r;
    // The index keeps names unique when the random words coincide, and the relative path ends in
    // this name, so it is unique too.
    r.file_name = words(rng, 4) + "_" + std::to_string(i) + ".docx";
    r.relative_path = words(rng, 3) + "/" + words(rng, 5) + "/" + words(rng, 2) + "/" + r.file_name;
    r.display_type = "Word";
    r.size_bytes = static_cast<int64_t>(rng() % 50000000);
    // Each draw fills a fixed number of digits, so the timestamp has constant width and stays
    // valid: months 01-09, days and hours 10-19, minutes 30-39, seconds 50-59. Draws of 4, 7, 2, 4
    // and 6 give 2024-05-17T12:34:56+08:00.
    r.modified_at = "2024-0" + std::to_string(1 + rng() % 9) + "-1" + std::to_string(rng() % 10) +
                    "T1" + std::to_string(rng() % 10) + ":3" + std::to_string(rng() % 10) + ":5" +
                    std::to_string(rng() % 10) + "+08:00";
    r.use_status = kStatuses[rng() % 3];
    // Only records that are not READY get issues, advice and a priority, so about a third of the
    // rows leave those fields as constructed.
    if (r.use_status != models::READY) {
      r.issues = std::string(kIssues[rng() % std::size(kIssues)]) + "；" +
                 kIssues[rng() % std::size(kIssues)];
      r.recommendation = "请确认内容是否完整、是否需要保留；" + words(rng, 6);
      r.priority = kPriorities[rng() % 3];
    }
    r.suggested_knowledge_base = rng() % 4 == 0 ? models::PENDING : "销售与客户知识库";
    records.push_back(std::move(r));
  }
  return records;
}

// The second field of statm is the resident size in pages; with 4096-byte pages, 1000 pages become
// 4000 KB. If the file cannot be read the result is 0.
int64_t resident_kb() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// This is a high-water mark, in kilobytes on Linux, that never falls. Two modes measured in one
// process would therefore hide each other's peak.
int64_t peak_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes both workbooks in a child process; returns the seconds taken.
double run_mode(const scanner::ScanResult& result, const fs::path& folder, bool constant_memory) {
  // The pipe carries the child's elapsed time back as one raw double, which an exit status could
  // not hold.
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) std::abort();
  std::fflush(stdout);  // or the child prints the parent's buffered lines again
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    // The forked child already maps the parent's records, so this baseline includes them and the
    // later subtraction leaves the export's own share.
    const int64_t before = resident_kb();
    workbooks::WorkbookOptions options;
    options.writer.constant_memory = constant_memory;
    const auto start = std::chrono::steady_clock::now();
    const workbooks::WorkbookPaths paths =
        workbooks::export_workbooks(result, folder, "基准", options);
    // The clock stops before the file sizes are read and the line is printed, so only the export
    // is timed.
    const double elapsed = seconds_since(start);
    const double mb =
        static_cast<double>(fs::file_size(paths.rectification) + fs::file_size(paths.inventory)) /
        1e6;
    std::printf("%-22s %8.2f s  %7.1f MB written  peak %7.1f MB above the records\n",
                constant_memory ? "quorvane constant-mem" : "quorvane in-memory", elapsed, mb,
                static_cast<double>(peak_kb() - before) / 1024.0);
    // _exit does not flush stdio buffers, so without this the line could be lost.
    std::fflush(stdout);
    if (write(pipe_fds[1], &elapsed, sizeof elapsed) != sizeof elapsed) _exit(1);
    _exit(0);
  }
  // The parent must drop its own write end, or the read below would block forever if the child
  // died without writing.
  close(pipe_fds[1]);
  double elapsed = 0;
  // A short read means the child ended without reporting, which the caller sees as -1.
  if (read(pipe_fds[0], &elapsed, sizeof elapsed) != sizeof elapsed) elapsed = -1;
  close(pipe_fds[0]);
  int status = 0;
  // Waiting reaps the child and keeps the second mode from starting while the first still holds
  // memory.
  waitpid(child, &status, 0);
  return elapsed;
}

// Writes one JSON array per line. Values are identified by position alone, so the order of these
// ten fields must match what the script expects.
void write_records_json(const std::vector<models::FileRecord>& records, const fs::path& path) {
  // Only quotes and backslashes are escaped, so a"b becomes "a\"b". Control characters would pass
  // through raw, so the strings must contain none.
  auto quoted = [](const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  };
  std::ofstream out(path, std::ios::binary);
  for (const models::FileRecord& r : records) {
    out << "[" << quoted(r.file_name) << "," << quoted(r.relative_path) << ","
        << quoted(r.display_type) << "," << r.size_bytes << "," << quoted(r.modified_at) << ","
        << quoted(r.use_status) << "," << quoted(r.issues) << "," << quoted(r.recommendation) << ","
        << quoted(r.priority) << "," << quoted(r.suggested_knowledge_base) << "]\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  int count = 200000;
  std::string python;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--records" && i + 1 < argc) {
      count = std::atoi(argv[++i]);
    } else if (arg == "--openpyxl" && i + 1 < argc) {
      python = argv[++i];
    } else {
      std::cerr << "usage: bench_export [--records N] [--openpyxl PYTHON]\n";
      return 64;
    }
  }
  const fs::path folder = fs::temp_directory_path() / ("bench_export_" + std::to_string(getpid()));
  fs::create_directories(folder);

  scanner::ScanResult result;
  result.root = "/data/基准资料";
  result.records = make_records(count);
  std::printf("%d records\n", count);

  // Only this time is kept, as the divisor of the openpyxl ratio.
  const double constant = run_mode(result, folder / "constant", true);
  run_mode(result, folder / "in-memory", false);

  if (!python.empty()) {
    const fs::path records = folder / "records.jsonl";
    write_records_json(result.records, records);
    const fs::path script = fs::path(QUORVANE_SOURCE_DIR) / "bench" / "openpyxl_export.py";
    const std::string command = python + " '" + script.string() + "' '" + records.string() + "' '" +
                                (folder / "openpyxl").string() + "'";
    // This span includes the shell, the interpreter's start and loading the records, whereas
    // run_mode times the export call alone.
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double elapsed = seconds_since(start);
    if (status == 0) {
      std::printf("%-22s %8.2f s (whole process)\nratio openpyxl / quorvane: %.1fx\n", "openpyxl",
                  elapsed, elapsed / constant);
    }
  }
  fs::remove_all(folder);
  return 0;
}
