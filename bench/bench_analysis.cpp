// Benchmark of the analysis pass against a read-and-hash floor.
//
//   bench_analysis [--files N] [--detect-mb N] [--keep]
//
// 1. Detection: detect_sensitive_risks over generated business text (prose
//    with phone numbers, e-mail addresses, identity numbers, amounts) and over
//    number-heavy text (tables of figures), in MB/s of text.
// 2. Analysis: generates N (default 2,000) mixed files in a temporary folder
//    (texts of 1-100 KB with duplicates and version families, images and
//    archives of up to 2 MB), builds their analysis inputs directly from the
//    generated texts, and measures, in the same run:
//      floor:    reading every byte of every file once and SHA-256-hashing it;
//      analysis: summarising every text (detection, text normalisation and
//                hash, garbled count) as the scanner does after reading, then
//                analyze_documents over all inputs (per-file rules, byte
//                hashes, groups);
//    and prints files/s, MB/s, the ratio and peak memory. The share of
//    detection and of text hashing in the summaries is measured separately.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "quorvane/analyzers/analyze_documents.h"
#include "quorvane/analyzers/content_hashes.h"
#include "quorvane/analyzers/sensitive_risks.h"
#include "quorvane/analyzers/text_summary.h"
#include "quorvane/models/file_record.h"
#include "quorvane/platform/platform.h"
#include "quorvane/text/unicode.h"

namespace fs = std::filesystem;
using namespace quorvane;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double peak_mib() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const char* kWords[] = {"合同", "客户", "销售", "报价", "制度", "流程", "员工",   "培训",
                        "产品", "说明", "财务", "预算", "项目", "计划", "质量",   "安全",
                        "服务", "售后", "审批", "手册", "会议", "纪要", "policy", "report"};

// Business prose with the occasional trace of each sensitive kind.
std::string prose(std::mt19937& rng, size_t bytes) {
  std::string s;
  while (s.size() < bytes) {
    for (int i = 0; i < 12; ++i) s += kWords[rng() % (sizeof kWords / sizeof *kWords)];
    switch (rng() % 40) {
      case 0:
        s += "，联系电话13812345678";
        break;
      case 1:
        s += "，邮箱 zhang.san@example.com";
        break;
      case 2:
        s += "，身份证号11010519491231002X";
        break;
      case 3:
        s += "，月薪：8,000元";
        break;
      case 4:
        s += "，本合同总金额为人民币100万元";
        break;
      case 5:
        s += "，收款账号 6222 0212 3456 7894";
        break;
      case 6:
        s += "，单价 " + std::to_string(rng() % 100000) + " 元";
        break;
      case 7:
        s += "\n密级：秘密\n";
        break;
      default:
        break;
    }
    s += (rng() % 4 == 0) ? "。\n" : "，";
  }
  return s;
}

// Tables of figures: long digit runs, separators and dates.
std::string figures(std::mt19937& rng, size_t bytes) {
  std::string s;
  while (s.size() < bytes) {
    s += "2024-" + std::to_string(1 + rng() % 12) + "-" + std::to_string(1 + rng() % 28);
    for (int i = 0; i < 8; ++i) s += "\t" + std::to_string(rng() % 100000000000ull);
    s += "\t" + std::to_string(rng()) + std::to_string(rng()) + "\n";
  }
  return s;
}

void write_file(const fs::path& path, std::string_view data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(data.data(), static_cast<std::streamsize>(data.size()));
}

void bench_detection(size_t megabytes) {
  std::mt19937 rng(7);
  const size_t piece = 64 * 1024;
  for (const auto& [name, make] : {std::pair{"prose", &prose}, std::pair{"figures", &figures}}) {
    std::vector<std::string> texts;
    size_t total = 0;
    while (total < megabytes * 1000000) {
      texts.push_back(make(rng, piece));
      total += texts.back().size();
    }
    int64_t found = 0;
    const auto t0 = Clock::now();
    for (const std::string& t : texts) {
      for (const analyzers::RiskCount& r : analyzers::detect_sensitive_risks(t)) found += r.count;
    }
    const double s = seconds_since(t0);
    std::printf("detect_sensitive_risks, %-7s: %.1f MB in %.3f s = %.1f MB/s (%lld traces)\n", name,
                total / 1e6, s, total / 1e6 / s, static_cast<long long>(found));
  }
}

// Generates the folder and the analysis inputs of its files.
std::vector<analyzers::AnalysisInput> generate(const fs::path& root, int files) {
  std::mt19937 rng(2024);
  std::vector<analyzers::AnalysisInput> items;
  std::vector<std::string> earlier;  // texts to copy for duplicates
  for (int i = 0; i < files; ++i) {
    const std::string folder = "部门" + std::to_string(i % 40) + "/资料";
    std::string name, text;
    std::string bytes;
    std::string status = models::DIRECT;
    const int kind = static_cast<int>(rng() % 20);
    if (kind < 2) {  // image or archive: inventoried and byte-hashed only
      name = "图片" + std::to_string(i) + (kind == 0 ? ".png" : ".zip");
      bytes.resize(64 * 1024 + rng() % (2 * 1024 * 1024));
      for (char& c : bytes) c = static_cast<char>(rng());
      status = models::UNAVAILABLE;
    } else {
      const bool duplicate = kind == 2 && !earlier.empty();
      const bool version = kind == 3;
      text = duplicate ? earlier[rng() % earlier.size()]
                       : (kind == 4 ? figures(rng, 1000 + rng() % 100000)
                                    : prose(rng, 1000 + rng() % 100000));
      name = version ? "员工手册v" + std::to_string(1 + rng() % 3) + ".txt"
                     : (duplicate ? "副本" : "报告") + std::to_string(i) + ".txt";
      if (!duplicate && earlier.size() < 200) earlier.push_back(text);
      bytes = text;
    }
    const fs::path path = root / platform::utf8_to_path(folder) / platform::utf8_to_path(name);
    write_file(path, bytes);
    models::FileRecord fields;
    fields.category = "文档";
    fields.display_type = "文本";
    analyzers::AnalysisInput item;
    item.path = path;
    item.record = models::FileRecord::from_path(path, root, fields);
    item.parsed.status = status;
    item.parsed.content_length = text::count_content_characters(text);
    item.parsed.text = std::move(text);
    items.push_back(std::move(item));
  }
  return items;
}

// Reads every byte of every file once and hashes it: the floor.
uint64_t read_and_hash(const std::vector<analyzers::AnalysisInput>& items) {
  uint64_t bytes = 0;
  for (const analyzers::AnalysisInput& item : items) {
    analyzers::binary_hash(item.path);
    bytes += static_cast<uint64_t>(item.record.size_bytes);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 2000;
  size_t detect_mb = 20;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--files") && i + 1 < argc) {
      files = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--detect-mb") && i + 1 < argc) {
      detect_mb = static_cast<size_t>(std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--keep")) {
      keep = true;
    } else {
      std::fprintf(stderr, "usage: bench_analysis [--files N] [--detect-mb N] [--keep]\n");
      return 2;
    }
  }

  bench_detection(detect_mb);

  const fs::path root =
      fs::temp_directory_path() / ("quorvane-bench-analysis-" + std::to_string(::getpid()));
  fs::create_directories(root);
  std::vector<analyzers::AnalysisInput> items = generate(root, files);
  uint64_t text_bytes = 0;
  for (const analyzers::AnalysisInput& item : items) text_bytes += item.parsed.text.size();
  const double base_mib = peak_mib();

  auto t0 = Clock::now();
  const uint64_t file_bytes = read_and_hash(items);
  const double floor_s = seconds_since(t0);

  t0 = Clock::now();
  for (analyzers::AnalysisInput& item : items)
    item.summary = analyzers::summarize_for_analysis(item.parsed.text);
  const double summary_s = seconds_since(t0);
  const std::vector<models::FileRecord> records =
      analyzers::analyze_documents(items, analyzers::AnalysisOptions{"2024-06-01T00:00:00+08:00"});
  const double analysis_s = seconds_since(t0);
  const double analysis_mib = peak_mib();

  t0 = Clock::now();
  for (const analyzers::AnalysisInput& item : items)
    analyzers::detect_sensitive_risks(item.parsed.text);
  const double detect_s = seconds_since(t0);
  t0 = Clock::now();
  for (const analyzers::AnalysisInput& item : items)
    analyzers::normalized_text_hash(item.parsed.text);
  const double text_hash_s = seconds_since(t0);

  size_t duplicates = 0, versions = 0;
  for (const models::FileRecord& r : records) {
    duplicates += !r.duplicate_group.empty();
    versions += !r.version_group.empty();
  }
  const double mb = static_cast<double>(file_bytes) / 1e6;
  std::printf("folder: %d files, %.1f MB of files, %.1f MB of text\n", files, mb,
              static_cast<double>(text_bytes) / 1e6);
  std::printf("floor (read + SHA-256): %.3f s, %.0f files/s, %.1f MB/s\n", floor_s, files / floor_s,
              mb / floor_s);
  std::printf(
      "analyze_documents:      %.3f s, %.0f files/s, %.1f MB/s of files, %.1f MB/s of text\n",
      analysis_s, files / analysis_s, mb / analysis_s, text_bytes / 1e6 / analysis_s);
  std::printf(
      "  of which summaries %.3f s: detection ~%.3f s, text normalisation and hash ~%.3f s\n",
      summary_s, detect_s, text_hash_s);
  std::printf("analysis/floor time ratio: %.2f\n", analysis_s / floor_s);
  std::printf("peak memory: %.1f MiB with inputs loaded, %.1f MiB after the pass\n", base_mib,
              analysis_mib);
  std::printf("files in duplicate groups: %zu, in version groups: %zu\n", duplicates, versions);

  if (!keep) fs::remove_all(root);
  return 0;
}
