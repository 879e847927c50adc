// Benchmark of a whole scan against a read-and-hash floor.
//
//   bench_scan [FOLDER] [--files N] [--rounds R] [--only in-process|started|ready]
//   bench_scan [--files N] --generate FOLDER   (only writes the folder)
//   bench_scan [FOLDER] [--files N] [--rounds R] --rescan
//
// Without FOLDER, generates N (default 2,000) mixed files in a temporary
// folder: plain text and Markdown in several encodings, Word, PDF, other
// types. Then it measures, in the same run:
//   floor: reading every byte of every file once and SHA-256-hashing it;
//   scan:  scan_folder over the folder (walk, reading, analysis, planning).
// and prints files/s, MB/s and peak memory for each, and the ratio. The scan
// runs R times (default 5) each of three ways, in turn: reading every file
// in this process; reading documents in reader processes the scan starts
// (as a program's first scan does), the one reported as the scan; and in
// reader processes started and ready before the scan (as the window
// program's later scans do).
//
// With --rescan it times instead, R times over, a first scan into an empty
// scan cache and a rescan of the unchanged folder (see measure_rescan).
//
//   bench_scan [--files N] --generate-documents FOLDER
// writes a folder of mostly Word, PDF, spreadsheet and presentation files.

#include <openssl/evp.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quorvane/parsers/parse_document.h"
#include "quorvane/scanner/reader_pool.h"
#include "quorvane/scanner/scan_folder.h"
#include "tests/support/pdf_writer.h"

namespace fs = std::filesystem;

namespace {

const char* kWords[] = {"合同",   "客户",    "销售", "报价", "制度",   "流程",   "员工",
                        "培训",   "产品",    "说明", "财务", "预算",   "项目",   "计划",
                        "质量",   "安全",    "服务", "售后", "policy", "report", "2024",
                        "review", "invoice", "手册", "审批"};

std::string sentence(std::mt19937& rng, int words) {
  std::string s;
  for (int i = 0; i < words; ++i) {
    s += kWords[rng() % (sizeof kWords / sizeof *kWords)];
    s += (rng() % 7 == 0) ? "，" : " ";
  }
  return s + "。\n";
}

void write_file(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Writes a ZIP package of `members` (name, content).
void write_package(const fs::path& path,
                   const std::vector<std::pair<std::string, std::string>>& members) {
  fs::create_directories(path.parent_path());
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return;
  for (const auto& [name, data] : members) {
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  }
  zip_close(archive);
}

const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string relationships(const std::string& type, const std::string& target) {
  return std::string(kXmlHead) +
         "<Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/" +
         type + "\" Target=\"" + target + "\"/></Relationships>";
}

std::string content_types() {
  return std::string(kXmlHead) +
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
         "Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
}

void write_docx(const fs::path& path, const std::vector<std::string>& paragraphs) {
  std::string body;
  for (const std::string& p : paragraphs) body += "<w:p><w:r><w:t>" + p + "</w:t></w:r></w:p>";
  write_package(
      path, {{"[Content_Types].xml", content_types()},
             {"_rels/.rels", relationships("officeDocument", "word/document.xml")},
             {"word/document.xml", std::string(kXmlHead) +
                                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                                       "wordprocessingml/2006/main\"><w:body>" +
                                       body + "</w:body></w:document>"}});
}

void write_xlsx(const fs::path& path, const std::vector<std::string>& cells) {
  std::string rows;
  for (size_t r = 0; r < cells.size(); ++r) {
    rows += "<row r=\"" + std::to_string(r + 1) + "\"><c r=\"A" + std::to_string(r + 1) +
            "\" t=\"inlineStr\"><is><t>" + cells[r] + "</t></is></c><c r=\"B" +
            std::to_string(r + 1) + "\"><v>" + std::to_string(r * 37 % 1000) + "</v></c></row>";
  }
  const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  write_package(
      path,
      {{"[Content_Types].xml", content_types()},
       {"_rels/.rels", relationships("officeDocument", "xl/workbook.xml")},
       {"xl/workbook.xml", std::string(kXmlHead) + "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" +
                               rel +
                               "\"><sheets><sheet name=\"表一\" sheetId=\"1\" "
                               "r:id=\"rId1\"/></sheets></workbook>"},
       {"xl/_rels/workbook.xml.rels", relationships("worksheet", "worksheets/sheet1.xml")},
       {"xl/worksheets/sheet1.xml", std::string(kXmlHead) + "<worksheet xmlns=\"" + ns +
                                        "\"><sheetData>" + rows + "</sheetData></worksheet>"}});
}

void write_pptx(const fs::path& path, const std::vector<std::string>& texts) {
  const std::string p = "http://schemas.openxmlformats.org/presentationml/2006/main";
  const std::string a = "http://schemas.openxmlformats.org/drawingml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string shapes;
  for (const std::string& text : texts) {
    shapes += "<p:sp><p:txBody><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></p:txBody></p:sp>";
  }
  write_package(
      path, {{"[Content_Types].xml", content_types()},
             {"_rels/.rels", relationships("officeDocument", "ppt/presentation.xml")},
             {"ppt/presentation.xml", std::string(kXmlHead) + "<p:presentation xmlns:p=\"" + p +
                                          "\" xmlns:r=\"" + rel +
                                          "\"><p:sldIdLst><p:sldId id=\"256\" "
                                          "r:id=\"rId1\"/></p:sldIdLst></p:presentation>"},
             {"ppt/_rels/presentation.xml.rels", relationships("slide", "slides/slide1.xml")},
             {"ppt/slides/slide1.xml", std::string(kXmlHead) + "<p:sld xmlns:p=\"" + p +
                                           "\" xmlns:a=\"" + a + "\"><p:cSld><p:spTree>" + shapes +
                                           "</p:spTree></p:cSld></p:sld>"}});
}

// A folder of mostly documents read through a library, as an office keeps
// them: Word 35 %, PDF 25 %, spreadsheets 20 %, presentations 15 %, plain
// text 5 %.
void generate_documents(const fs::path& root, int count) {
  std::mt19937 rng(7);
  const char* folders[] = {"销售部/客户合同", "人事/制度", "财务/2024", "产品资料", "项目/归档"};
  for (int i = 0; i < count; ++i) {
    const fs::path folder = root / folders[i % 5] / ("批次" + std::to_string(i / 200));
    const std::string stem = "文档" + std::to_string(i);
    const int kind = i % 20;
    std::vector<std::string> parts(10 + rng() % 40);
    for (std::string& part : parts) part = sentence(rng, 10);
    if (kind < 7) {
      write_docx(folder / (stem + ".docx"), parts);
    } else if (kind < 12) {
      std::vector<std::string> pages(1 + rng() % 8);
      for (size_t k = 0; k < pages.size(); ++k) {
        pages[k] = "Contract review page " + std::to_string(k) +
                   " with payment terms, delivery schedule and quality clauses";
      }
      write_file(folder / (stem + ".pdf"), quorvane::testing::make_pdf(pages));
    } else if (kind < 16) {
      write_xlsx(folder / (stem + ".xlsx"), parts);
    } else if (kind < 19) {
      write_pptx(folder / (stem + ".pptx"), parts);
    } else {
      std::string text;
      for (const std::string& part : parts) text += part;
      write_file(folder / (stem + ".txt"), text);
    }
  }
}

void generate(const fs::path& root, int count) {
  std::mt19937 rng(42);
  const char* folders[] = {"销售部/客户合同", "人事/制度", "财务/2024",
                           "产品资料",        "项目/归档", "培训"};
  for (int i = 0; i < count; ++i) {
    const fs::path folder = root / folders[i % 6] / ("批次" + std::to_string(i / 200));
    const int kind = i % 10;
    std::string text;
    for (int k = 0; k < 20 + static_cast<int>(rng() % 200); ++k) text += sentence(rng, 12);
    const std::string stem = "资料" + std::to_string(i) + (i % 17 == 0 ? "_v2" : "");
    switch (kind) {
      case 0:
      case 1:
      case 2:
        write_file(folder / (stem + ".txt"), text);
        break;
      case 3:
        write_file(folder / (stem + ".md"), "# 标题\n\n" + text);
        break;
      case 4: {
        // GB18030 text is written as UTF-8 here; the reader tries UTF-8 first.
        write_file(folder / (stem + "_copy.txt"), text);
        break;
      }
      case 5:
      case 6: {
        std::vector<std::string> paragraphs;
        for (int k = 0; k < 30; ++k) paragraphs.push_back(sentence(rng, 10));
        write_docx(folder / (stem + ".docx"), paragraphs);
        break;
      }
      case 7: {
        std::vector<std::string> pages;
        for (int k = 0; k < 1 + static_cast<int>(rng() % 8); ++k) {
          pages.push_back("Quarterly report page " + std::to_string(k) +
                          " with revenue review and budget planning details");
        }
        write_file(folder / (stem + ".pdf"), quorvane::testing::make_pdf(pages));
        break;
      }
      case 8:
        write_file(folder / (stem + ".csv"), "a,b,c\n1,2,3\n");
        break;
      default:
        write_file(folder / (stem + ".jpg"), std::string(20000 + rng() % 50000, '\x7f'));
        break;
    }
  }
}

double peak_mib() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct FloorResult {
  int64_t files = 0;
  int64_t bytes = 0;
};

FloorResult read_and_hash(const fs::path& root) {
  FloorResult result;
  std::vector<char> buffer(1 << 20);
  unsigned char digest[EVP_MAX_MD_SIZE];
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const auto n = in.gcount();
      if (n <= 0) break;
      EVP_DigestUpdate(ctx, buffer.data(), static_cast<size_t>(n));
      result.bytes += n;
    }
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    ++result.files;
  }
  return result;
}

// Processor time used so far by this process and its ended children, in
// seconds.
double cpu_seconds() {
  double total = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    struct rusage usage;
    getrusage(who, &usage);
    total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Times, `rounds` times over, a first scan of `folder` into an empty scan
// cache, as a program's first scan with reader processes it starts, and
// then a rescan of the unchanged folder. Prints the medians and the median
// of each round's ratio, and fails when a rescan's records differ from the
// first scan's or a file was read again.
int measure_rescan(const fs::path& folder, int rounds) {
  using clock = std::chrono::steady_clock;
  const fs::path cache =
      fs::temp_directory_path() / ("quorvane-bench-cache-" + std::to_string(::getpid()));
  quorvane::scanner::ScanOptions options;
  options.reader_program = QUORVANE_READER_PROGRAM;
  options.use_cache = true;
  options.cache_folder = cache;
  options.now = "2026-01-01T00:00:00+08:00";
  std::vector<double> first_times;
  std::vector<double> rescan_times;
  std::vector<double> ratios;
  bool same = true;
  int64_t read_first = 0;
  int64_t read_again = 0;
  size_t records = 0;
  for (int round = 0; round < rounds; ++round) {
    fs::remove_all(cache);
    auto t0 = clock::now();
    quorvane::scanner::ScanResult first = quorvane::scanner::scan_folder(folder, options);
    first_times.push_back(std::chrono::duration<double>(clock::now() - t0).count());
    t0 = clock::now();
    const quorvane::scanner::ScanResult again = quorvane::scanner::scan_folder(folder, options);
    rescan_times.push_back(std::chrono::duration<double>(clock::now() - t0).count());
    ratios.push_back(first_times.back() / rescan_times.back());
    same = same && again.records == first.records &&
           again.knowledge_base_plans == first.knowledge_base_plans;
    read_first = first.files_read;
    read_again += again.files_read;
    records = first.records.size();
  }
  fs::remove_all(cache);
  std::printf("folder: %s, %zu records, %lld files read by a first scan\n", folder.c_str(), records,
              static_cast<long long>(read_first));
  std::printf("first scan: %.3f s, rescan: %.3f s (medians of %d rounds)\n", median(first_times),
              median(rescan_times), rounds);
  std::printf("rescan faster by %.1fx (median of the rounds' ratios, %.1f-%.1f); peak %.1f MiB\n",
              median(ratios), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), peak_mib());
  std::printf("rescans equal to their first scans: %s; files read again: %lld\n",
              same ? "yes" : "NO", static_cast<long long>(read_again));
  return same && read_again == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder;
  int count = 2000;
  int rounds = 5;
  // One way only, for profiling it: "in-process", "started" or "ready".
  std::string only;
  bool rescan = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--files" && i + 1 < argc) {
      count = std::stoi(argv[++i]);
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--rescan") {
      rescan = true;
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::stoi(argv[++i]));
    } else if (arg == "--generate" && i + 1 < argc) {
      // Only writes the generated folder, for timing other commands on it.
      generate(argv[++i], count);
      return 0;
    } else if (arg == "--generate-documents" && i + 1 < argc) {
      generate_documents(argv[++i], count);
      return 0;
    } else {
      folder = arg;
    }
  }
  bool generated = false;
  if (folder.empty()) {
    folder = fs::temp_directory_path() / ("quorvane-bench-" + std::to_string(::getpid()));
    generate(folder, count);
    generated = true;
  }
  using clock = std::chrono::steady_clock;
  if (rescan) {
    const int status = measure_rescan(folder, rounds);
    if (generated) fs::remove_all(folder);
    return status;
  }

  const double base_mib = peak_mib();
  auto t0 = clock::now();
  const FloorResult floor = read_and_hash(folder);
  const double floor_s = std::chrono::duration<double>(clock::now() - t0).count();
  const double floor_mib = peak_mib();

  // Reading in this process and reading in reader processes, alternately
  // for several rounds, so that the medians show what isolating the readers
  // costs on the same folder and the same warm caches.
  quorvane::scanner::ScanOptions in_process;
  in_process.read = quorvane::parsers::parse_document;
  quorvane::scanner::ScanOptions isolated;
  isolated.reader_program = QUORVANE_READER_PROGRAM;
  std::vector<double> in_process_times;
  std::vector<double> isolated_times;
  std::vector<double> ready_times;
  std::vector<double> in_process_cpu;
  std::vector<double> isolated_cpu;
  quorvane::scanner::ScanResult result;
  if (!only.empty()) {
    quorvane::scanner::ScanOptions options = only == "in-process" ? in_process : isolated;
    if (only == "ready") {
      options.readers = std::make_shared<quorvane::scanner::ReaderPool>(
          QUORVANE_READER_PROGRAM, quorvane::scanner::ReaderBudgets{},
          quorvane::scanner::ReaderPool::default_readers());
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    for (int round = 0; round < rounds; ++round) {
      t0 = clock::now();
      quorvane::scanner::scan_folder(folder, options);
      std::printf("%s: %.3f s\n", only.c_str(),
                  std::chrono::duration<double>(clock::now() - t0).count());
    }
    return 0;
  }
  for (int round = 0; round < rounds; ++round) {
    double c0 = cpu_seconds();
    t0 = clock::now();
    quorvane::scanner::scan_folder(folder, in_process);
    in_process_times.push_back(std::chrono::duration<double>(clock::now() - t0).count());
    in_process_cpu.push_back(cpu_seconds() - c0);
    // Readers started by the scan itself, as for the first scan of a
    // program; their processor time counts once they have ended, with the
    // scan.
    c0 = cpu_seconds();
    t0 = clock::now();
    result = quorvane::scanner::scan_folder(folder, isolated);
    isolated_times.push_back(std::chrono::duration<double>(clock::now() - t0).count());
    isolated_cpu.push_back(cpu_seconds() - c0);
    // Readers started before the scan and ready, as the window program has
    // them for every scan after its first.
    quorvane::scanner::ScanOptions ready = isolated;
    ready.readers = std::make_shared<quorvane::scanner::ReaderPool>(
        QUORVANE_READER_PROGRAM, quorvane::scanner::ReaderBudgets{},
        quorvane::scanner::ReaderPool::default_readers());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    t0 = clock::now();
    quorvane::scanner::scan_folder(folder, ready);
    ready_times.push_back(std::chrono::duration<double>(clock::now() - t0).count());
  }
  const double in_process_s = median(in_process_times);
  const double scan_s = median(isolated_times);
  const double ready_s = median(ready_times);
  const double scan_mib = peak_mib();
  struct rusage children;
  getrusage(RUSAGE_CHILDREN, &children);
  const double reader_mib = static_cast<double>(children.ru_maxrss) / 1024.0;

  const double mb = static_cast<double>(floor.bytes) / 1e6;
  std::printf("folder: %s\nfiles: %lld, %.1f MB\n", folder.c_str(),
              static_cast<long long>(floor.files), mb);
  std::printf("floor (read + SHA-256): %.3f s, %.0f files/s, %.1f MB/s, peak %.1f MiB\n", floor_s,
              floor.files / floor_s, mb / floor_s, floor_mib);
  std::printf(
      "scan:                   %.3f s, %.0f files/s, %.1f MB/s, peak %.1f MiB (%lld records)\n",
      scan_s, floor.files / scan_s, mb / scan_s, scan_mib,
      static_cast<long long>(result.records.size()));
  std::printf("scan/floor time ratio: %.2f (baseline memory %.1f MiB)\n", scan_s / floor_s,
              base_mib);
  std::printf("largest reader process: peak %.1f MiB, %zu readers\n", reader_mib,
              quorvane::scanner::ReaderPool::default_readers());
  std::printf("scan reading in process: %.3f s; reader processes cost %+.1f %% (medians of %d)\n",
              in_process_s, (scan_s / in_process_s - 1.0) * 100.0, rounds);
  std::printf("processor time: %.3f s reading in process, %.3f s with reader processes\n",
              median(in_process_cpu), median(isolated_cpu));
  std::printf(
      "scan with readers ready before it: %.3f s, %+.1f %% over reading in process, "
      "scan/floor %.2f\n",
      ready_s, (ready_s / in_process_s - 1.0) * 100.0, ready_s / floor_s);
  if (generated) fs::remove_all(folder);
  return 0;
}
