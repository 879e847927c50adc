// Reading large plain-text files: time and peak memory of reading and
// summarising one text file of each shape, in this process, a piece at a
// time as a scan does.
//
//   bench_plain_text [--mb N]   (default 150: past the size of text a file
//                                 could hold when it was read whole)
//
// Shapes: Chinese and English prose in UTF-8, the same in UTF-16, and a text
// of U+FDFA, which NFKC grows eighteen-fold. Each file is written to a
// temporary folder, read once, and removed. Peak memory is that of the whole
// process, so the shapes run from the smallest expected peak up.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "quorvane/scanner/file_reading.h"

namespace {

namespace fs = std::filesystem;
using quorvane::scanner::FileReading;

double peak_mib() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Writes `unit` over and over to `path` until it holds about `bytes` bytes.
void write_repeated(const fs::path& path, std::string_view head, std::string_view unit,
                    uint64_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out << head;
  std::string block;
  while (block.size() < (1u << 20)) block += unit;
  for (uint64_t written = 0; written < bytes; written += block.size()) out << block;
}

std::string utf16le(std::u16string_view text) {
  std::string out;
  for (char16_t u : text) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t mb = 150;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mb" && i + 1 < argc) {
      mb = std::strtoull(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: bench_plain_text [--mb N]\n");
      return 2;
    }
  }
  const fs::path dir = fs::temp_directory_path() / "quorvane_bench_plain_text";
  fs::create_directories(dir);
  const char* const prose_line =
      "本制度适用于公司全体员工，员工入职后需要参加培训并遵守考勤规定。联系电话13812345678。"
      "The quick brown fox jumps over the lazy dog 12345.\n";
  struct Shape {
    const char* name;
    std::string head;
    std::string unit;
  };
  const Shape shapes[] = {
      {"prose-utf8.txt", "", prose_line},
      {"prose-utf16.txt", "\xFF\xFE",
       utf16le(u"本制度适用于公司全体员工，联系电话13812345678。The quick brown fox.\n")},
      {"fdfa.txt", "", "\uFDFA"},
  };
  std::printf("%-18s %8s %10s %12s %14s\n", "file", "MB", "seconds", "MB/s", "peak MiB");
  for (const Shape& shape : shapes) {
    const fs::path path = dir / shape.name;
    write_repeated(path, shape.head, shape.unit, mb << 20);
    const double size_mb = static_cast<double>(fs::file_size(path)) / 1e6;
    const auto start = std::chrono::steady_clock::now();
    const FileReading reading = quorvane::scanner::read_file_and_summarize(path, nullptr);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-18s %8.1f %10.2f %12.1f %14.1f   %s %lld\n", shape.name, size_mb, seconds,
                size_mb / seconds, peak_mib(), reading.parsed.issue.empty() ? "read" : "SPECIAL",
                static_cast<long long>(reading.parsed.content_length));
    fs::remove(path);
  }
  fs::remove(dir);
  return 0;
}
