#include "quorvane/scanner/reader_process.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// tlhelp32.h needs the declarations of windows.h first.
#include <tlhelp32.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/parsers/parse_document.h"
#include "quorvane/platform/child_process.h"
#include "quorvane/platform/read_only_file.h"
#include "quorvane/scanner/reader_pool.h"
#include "quorvane/scanner/reader_protocol.h"
#include "quorvane/scanner/scan_folder.h"
#include "tests/parsers/package_builder.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/system_features.h"
#include "tests/support/temp_dir.h"

namespace quorvane::scanner {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;

// Sanitized readers run several times slower, more so on a loaded machine:
// the shortened budgets still leave an ordinary file room to be read.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSlowdown = 4;
#else
constexpr int kSlowdown = 1;
#endif

#ifdef _WIN32
const fs::path kTestingReader = fs::path(QUORVANE_BINARY_DIR) / "quorvane_reader_testing.exe";

using ProcessId = DWORD;

ProcessId current_process() { return ::GetCurrentProcessId(); }

// The processes whose parent is `parent`, from the system's process list.
std::vector<ProcessId> children_of(ProcessId parent) {
  std::vector<ProcessId> found;
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == parent) found.push_back(entry.th32ProcessID);
  }
  ::CloseHandle(snapshot);
  return found;
}
#else
const fs::path kTestingReader = fs::path(QUORVANE_BINARY_DIR) / "quorvane_reader_testing";

using ProcessId = pid_t;

ProcessId current_process() { return ::getpid(); }

// The processes whose parent is `parent` (Linux).
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: the command may hold spaces, so read after
    // its closing parenthesis.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent &&
        state != 'Z') {
      found.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return found;
}

// True while `pid` runs: it exists and is not a zombie waiting to be reaped.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}
#endif

TEST(ReaderProtocol, RoundTrips) {
  FileReading reading;
  parsers::ParseResult& result = reading.parsed;
  result.status = models::SPECIAL;
  result.content_length = 12;
  result.document_scale = 3;
  result.scale_unit = "页";
  result.issue = std::string("问题\0含零字节", 17);
  result.layout_warnings = {"警告一", ""};
  reading.summary.garbled = {100, 7};
  reading.summary.sensitive_counts[2] = 5;
  reading.summary.normalized_text_hash = analyzers::TextHash(std::string(64, 'a'));
  reading.summary.body_keyword_counts[8] = 3;
  const std::string reply = encode_reply(reading);
  const uint64_t length =
      decode_header(std::string_view(reply).substr(0, kFrameHeaderSize), FrameKind::kReply);
  ASSERT_EQ(length, reply.size() - kFrameHeaderSize);
  EXPECT_EQ(decode_reply(std::string_view(reply).substr(kFrameHeaderSize)), reading);

  for (const ReadRequest& request : {
           ReadRequest{fs::path("/数据/报告 (终稿).pdf")},
           ReadRequest{fs::path("/数据/报告.docx"), RequestContent::kBytes, 12345, 0},
           ReadRequest{fs::path("a"), RequestContent::kBytes, 0, 0},
           ReadRequest{fs::path("/数据/大表.xlsx"), RequestContent::kPassedFile, 0, 7},
           ReadRequest{fs::path("b.pptx"), RequestContent::kPassedFile, 0, UINT64_MAX},
       }) {
    const std::string frame = encode_request(request);
    EXPECT_EQ(
        decode_header(std::string_view(frame).substr(0, kFrameHeaderSize), FrameKind::kRequest),
        frame.size() - kFrameHeaderSize);
    EXPECT_EQ(decode_request(std::string_view(frame).substr(kFrameHeaderSize)), request);
  }
}

TEST(ReaderProtocol, RefusesRequestsThatDoNotHoldTogether) {
  const fs::path path("/数据/报告.pdf");
  const ReadRequest cases[] = {
      {path, static_cast<RequestContent>(3), 0, 0},        // an unknown kind
      {path, RequestContent::kPath, 10, 0},                // a size with no bytes
      {path, RequestContent::kPath, 0, 5},                 // a file not passed
      {path, RequestContent::kBytes, kMaxPayload + 1, 0},  // too many bytes
      {path, RequestContent::kBytes, 10, 5},               // bytes and a file
      {path, RequestContent::kPassedFile, 10, 5},          // a file and bytes
  };
  for (const ReadRequest& request : cases) {
    const std::string payload = encode_request(request).substr(kFrameHeaderSize);
    EXPECT_THROW(decode_request(payload), ValueError)
        << static_cast<uint64_t>(request.content) << " " << request.content_size << " "
        << request.passed_file;
  }
  const std::string good = encode_request(ReadRequest{path}).substr(kFrameHeaderSize);
  EXPECT_THROW(decode_request(good.substr(0, good.size() - 1)), ValueError);
  EXPECT_THROW(decode_request(good + "x"), ValueError);
}

TEST(ReaderProtocol, RefusesWhatIsNotAReply) {
  FileReading good;
  good.parsed.status = models::DIRECT;
  good.summary.normalized_text_hash = analyzers::TextHash(std::string(64, 'a'));
  const std::string reply = encode_reply(good);
  const std::string header = reply.substr(0, kFrameHeaderSize);
  const std::string payload = reply.substr(kFrameHeaderSize);

  std::string wrong_magic = header;
  wrong_magic[0] = 'X';
  std::string wrong_version = header;
  wrong_version[4] = 9;
  std::string huge = header;
  huge[19] = 0x7F;
  // A length no legal reply reaches, though far below what a request may
  // carry: refused before anything is allocated for it.
  std::string past_any_reply = header;
  for (int i = 0; i < 8; ++i) {
    past_any_reply[12 + i] = static_cast<char>(((kMaxReplyPayload + 1) >> (8 * i)) & 0xFF);
  }
  for (const std::string& h :
       {wrong_magic, wrong_version, huge, past_any_reply, header.substr(0, 19)}) {
    EXPECT_THROW(decode_header(h, FrameKind::kReply), ValueError);
  }
  EXPECT_THROW(decode_header(header, FrameKind::kRequest), ValueError);

  FileReading bad_status = good;
  bad_status.parsed.status = "随便";
  FileReading negative = good;
  negative.parsed.content_length = -1;
  FileReading negative_count = good;
  negative_count.summary.sensitive_counts[0] = -1;
  // A well-framed reply whose hash is not hexadecimal.
  std::string bad_hash = payload;
  const size_t digits = bad_hash.find(std::string(64, 'a'));
  ASSERT_NE(digits, std::string::npos);
  bad_hash[digits + 10] = 'g';
  const std::vector<std::string> payloads = {
      payload.substr(0, payload.size() - 1),  // truncated
      payload + "x",                          // trailing bytes
      encode_reply(bad_status).substr(kFrameHeaderSize),
      encode_reply(negative).substr(kFrameHeaderSize),
      encode_reply(negative_count).substr(kFrameHeaderSize),
      bad_hash,
      std::string(8, '\xFF'),  // a length beyond the payload
  };
  for (const std::string& p : payloads) EXPECT_THROW(decode_reply(p), ValueError);
}

// One file of every format read through a library, and a text file.
std::vector<fs::path> mixed_folder(const TempDir& dir) {
  using namespace testing;
  std::vector<fs::path> paths;
  paths.push_back(dir.write("报告.pdf", make_pdf({"Annual report page one.", "Page two."})));
  paths.push_back(dir.path() / "合同.docx");
  write_zip(paths.back(), docx_members("<w:p><w:r><w:t>合同条款 第一条</w:t></w:r></w:p>"));
  paths.push_back(dir.path() / "表.xlsx");
  write_zip(paths.back(),
            xlsx_members({{{"表一", worksheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>"
                                                  "<t>客户名称</t></is></c></row>")}}}));
  paths.push_back(dir.path() / "演示.pptx");
  write_zip(paths.back(), pptx_members({slide_xml(text_shape("产品介绍"))}));
  paths.push_back(dir.write("坏.docx", "not a zip"));
  paths.push_back(dir.write("说明.txt", "纯文本在本进程读取"));
  return paths;
}

TEST(ReaderProcess, ReadsLikeReadingInProcess) {
  TempDir dir;
  ReaderPool reader(default_reader_program(), {}, 1);
  for (const fs::path& path : mixed_folder(dir)) {
    const FileReading expected = read_and_summarize(path, parsers::parse_document);
    EXPECT_EQ(reader.read(path), expected) << path;
  }
}

// Several threads share two readers, their requests following each other
// through each reader's pipe: every thread gets the reply to its own file.
TEST(ReaderProcess, ThreadsSharingReadersEachGetTheirOwnReply) {
  TempDir dir;
  const std::vector<fs::path> paths = mixed_folder(dir);
  std::vector<FileReading> expected;
  for (const fs::path& path : paths) {
    expected.push_back(read_and_summarize(path, parsers::parse_document));
  }
  ReaderPool readers(default_reader_program(), {}, 2);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (size_t round = 0; round < 10; ++round) {
        const size_t i = (t + round) % paths.size();
        if (readers.read(paths[i]) != expected[i]) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Bytes the scan already read are handed to the reader, which then reads
// them and not the file: the file may be gone by then.
TEST(ReaderProcess, ReadsBytesItIsHanded) {
  TempDir dir;
  ReaderPool reader(default_reader_program(), {}, 1);
  for (const fs::path& path : mixed_folder(dir)) {
    const FileReading expected = read_and_summarize(path, parsers::parse_document);
    const auto bytes = std::make_shared<const std::string>(testing::read_all(path));
    fs::remove(path);
    const parsers::ByteSource source = parsers::ByteSource::held(bytes);
    EXPECT_EQ(reader.read(path, &source), expected) << path;
  }
}

// A file the scan opened but did not read ahead (a large one, or one past
// the memory budget) is passed to the reader open: the reader reads what was
// opened, whatever became of the path since.
TEST(ReaderProcess, ReadsTheOpenFileItIsPassed) {
  const struct {
    const char* change;
    void (*apply)(const fs::path& path);
  } changes[] = {
      {"removed", [](const fs::path& path) { fs::remove(path); }},
      {"renamed", [](const fs::path& path) { fs::rename(path, path.string() + ".old"); }},
      {"replaced",
       [](const fs::path& path) {
         fs::remove(path);
         std::ofstream(path, std::ios::binary) << "not a document";
       }},
  };
  ReaderPool reader(default_reader_program(), {}, 1);
  for (const auto& change : changes) {
    // Windows refuses a new file the name of a file deleted while still
    // open; Wine lets the new file take it and writes into the open one.
    if (testing::under_wine() && std::string(change.change) == "replaced") continue;
    TempDir dir;
    for (const fs::path& path : mixed_folder(dir)) {
      const FileReading expected = read_and_summarize(path, parsers::parse_document);
      const parsers::ByteSource source = parsers::ByteSource::open(path);
      ASSERT_EQ(source.held_bytes(), nullptr);
      change.apply(path);
      EXPECT_EQ(reader.read(path, &source), expected) << change.change << " " << path;
    }
  }
}

// The reply of the reader `child` to `request`, read in full.
FileReading ask(platform::ChildProcess& child, const ReadRequest& request) {
  const auto deadline = platform::ChildProcess::Clock::now() + 60s;
  EXPECT_TRUE(child.write_all(encode_request(request)));
  std::string header(kFrameHeaderSize, '\0');
  EXPECT_EQ(child.read_exact(header.data(), header.size(), deadline),
            platform::ChildProcess::ReadStatus::kOk);
  std::string payload(decode_header(header, FrameKind::kReply), '\0');
  EXPECT_EQ(child.read_exact(payload.data(), payload.size(), deadline),
            platform::ChildProcess::ReadStatus::kOk);
  return decode_reply(payload);
}

#ifndef _WIN32
// A handle passed to the reader is no more trusted than a path: one of a
// folder or a pipe named like a document is refused as the path would be.
TEST(ReaderProcess, APassedFolderOrPipeIsNoOrdinaryFile) {
  TempDir dir;
  const fs::path folder = dir.mkdir("文件夹.docx");
  const fs::path pipe = dir.path() / "管道.pdf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  platform::ChildProcess child(default_reader_program(), {}, {});
  for (const fs::path& path : {folder, pipe}) {
    const FileReading expected = read_and_summarize(path, parsers::parse_document);
    ASSERT_EQ(expected.parsed.issue, "文件可能损坏或格式异常（SpecialFileError）");
    const platform::ReadOnlyFile file(path);
    const std::optional<uint64_t> passed = child.pass_file(file);
    ASSERT_TRUE(passed.has_value()) << path;
    EXPECT_EQ(ask(child, ReadRequest{path, RequestContent::kPassedFile, 0, *passed}), expected)
        << path;
  }
}
#endif

// A request that names a passed file which did not come, or not the one it
// names, is read by its path: the reader never reads a file meant for another
// request.
TEST(ReaderProcess, ARequestForAFileNotPassedReadsThePath) {
  TempDir dir;
  const std::vector<fs::path> paths = mixed_folder(dir);
  const fs::path& meant = paths[0];
  const fs::path& named = paths[1];
  const FileReading expected = read_and_summarize(named, parsers::parse_document);
  ASSERT_NE(read_and_summarize(meant, parsers::parse_document), expected);
  platform::ChildProcess child(default_reader_program(), {}, {});
  // Nothing passed at all.
  EXPECT_EQ(ask(child, ReadRequest{named, RequestContent::kPassedFile, 0, 1}), expected);
  // A file passed, but the request names another.
  const platform::ReadOnlyFile file(meant);
  const std::optional<uint64_t> passed = child.pass_file(file);
  ASSERT_TRUE(passed.has_value());
  EXPECT_EQ(ask(child, ReadRequest{named, RequestContent::kPassedFile, 0, *passed + 1}), expected);
  // The reader still takes the files that are passed after.
  const std::optional<uint64_t> next = child.pass_file(file);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(ask(child, ReadRequest{meant, RequestContent::kPassedFile, 0, *next}),
            read_and_summarize(meant, parsers::parse_document));
}

TEST(ReaderProcess, AScanGivesTheSameResultAsReadingInProcess) {
  TempDir dir;
  for (int copy = 0; copy < 3; ++copy) {
    for (const fs::path& path : mixed_folder(dir)) {
      fs::create_directories(dir.path() / ("副本" + std::to_string(copy)));
      fs::copy_file(path, dir.path() / ("副本" + std::to_string(copy)) / path.filename());
    }
  }
  ScanOptions in_process;
  in_process.now = "2026-01-01T00:00:00+08:00";
  in_process.read = parsers::parse_document;
  ScanOptions isolated;
  isolated.now = in_process.now;
  EXPECT_EQ(scan_folder(dir.path(), isolated), scan_folder(dir.path(), in_process));
}

TEST(ReaderProcess, HostileFilesCostOnlyThemselvesInAScan) {
  TempDir dir;
  // Forms nested ten wide and six deep: a million draws from 2 KB.
  dir.write("嵌套.pdf", testing::make_nested_forms_pdf(10, 6));
  dir.write("正常.pdf", testing::make_pdf({"An ordinary report page."}));
  dir.write("说明.txt", "普通的说明文字");
  ScanOptions options;
  options.now = "2026-01-01T00:00:00+08:00";
  options.reader_budgets.cpu_time_per_file = 2s * kSlowdown;
  const std::vector<ProcessId> before = children_of(current_process());
  const ScanResult result = scan_folder(dir.path(), options);
  ASSERT_EQ(result.records.size(), 3u);
  for (const models::FileRecord& record : result.records) {
    if (record.file_name == "嵌套.pdf") {
      EXPECT_EQ(record.parse_issue, kTimeoutIssue);
    } else {
      EXPECT_EQ(record.parse_status, models::DIRECT) << record.file_name;
    }
  }
  // The scan's reader processes ended with its reading threads.
  EXPECT_EQ(children_of(current_process()), before);
}

TEST(ReaderProcess, AMisbehavingReaderCostsOnlyItsFile) {
  TempDir dir;
  const fs::path good = dir.path() / "好.docx";
  testing::write_zip(good, testing::docx_members("<w:p><w:r><w:t>正常</w:t></w:r></w:p>"));
  const FileReading expected = read_and_summarize(good, parsers::parse_document);
  ReaderBudgets budgets;
  budgets.cpu_time_per_file = 1s * kSlowdown;
  budgets.wall_time_per_file = 3s * kSlowdown;
  budgets.memory_bytes = int64_t{512} << 20;
  const struct {
    const char* name;
    std::string issue;
  } cases[] = {
      {"a.qvtest-sleep.pdf", kTimeoutIssue},  // past its time on the clock
      {"b.qvtest-spin.pdf", kTimeoutIssue},   // past its processor time
      {"c.qvtest-crash.pdf", kCrashIssue},    {"d.qvtest-exit.docx", kCrashIssue},
      {"e.qvtest-garbage.xlsx", kCrashIssue},
  };
  ReaderPool reader(kTestingReader, budgets, 1);
  EXPECT_EQ(reader.read(good), expected);
  const std::vector<ProcessId> before = children_of(current_process());
  ASSERT_EQ(before.size(), 1u);
  for (const auto& c : cases) {
    const fs::path path = dir.write(c.name, "x");
    EXPECT_EQ(reader.read(path), (FileReading{parsers::special_result(c.issue), {}})) << c.name;
    EXPECT_TRUE(reader.process_ids().empty()) << c.name;  // that process is gone
    EXPECT_TRUE(children_of(current_process()).empty()) << c.name;
    // The next file reads normally in a fresh process.
    EXPECT_EQ(reader.read(good), expected) << c.name;
  }
}

// A reader that dies between two files, killed from outside, costs neither
// file; a file that kills every reader is blamed, and the files sent to the
// same reader behind it are read by the next one.
TEST(ReaderProcess, OnlyTheFileInHandIsBlamedForADeadReader) {
  TempDir dir;
  const fs::path good = dir.path() / "好.docx";
  testing::write_zip(good, testing::docx_members("<w:p><w:r><w:t>正常</w:t></w:r></w:p>"));
  const FileReading expected = read_and_summarize(good, parsers::parse_document);
  ReaderPool reader(kTestingReader, {}, 1);
  EXPECT_EQ(reader.read(good), expected);
  const std::vector<int64_t> idle = reader.process_ids();
  ASSERT_EQ(idle.size(), 1u);
#ifdef _WIN32
  const HANDLE process =
      ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(idle[0]));
  ASSERT_NE(process, nullptr);
  ::TerminateProcess(process, 9);
  ::WaitForSingleObject(process, INFINITE);
  ::CloseHandle(process);
#else
  ASSERT_EQ(::kill(static_cast<pid_t>(idle[0]), SIGKILL), 0);
  for (int i = 0; i < 500 && alive(static_cast<pid_t>(idle[0])); ++i) {
    std::this_thread::sleep_for(10ms);
  }
#endif
  EXPECT_EQ(reader.read(good), expected);

  const fs::path crash = dir.write("坏.qvtest-crash.pdf", "x");
  std::atomic<int> wrong{0};
  std::vector<std::thread> behind;
  FileReading crashed;
  std::thread first([&] { crashed = reader.read(crash); });
  for (int t = 0; t < 3; ++t) {
    behind.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        if (reader.read(good) != expected) ++wrong;
      }
    });
  }
  first.join();
  for (std::thread& thread : behind) thread.join();
  EXPECT_EQ(crashed, (FileReading{parsers::special_result(kCrashIssue), {}}));
  EXPECT_EQ(wrong.load(), 0);
}

// With every core busy twice over at the scanner's own priority, a
// document that needs a second of processor time is read although it takes
// several on the clock: the budget counts the reader's processor time, not
// the time it waits for a core. A document that never ends still runs out
// of it.
TEST(ReaderProcess, BudgetCountsProcessorTimeNotWaiting) {
  TempDir dir;
  ReaderBudgets budgets;
  budgets.cpu_time_per_file = 2s * kSlowdown;
  budgets.wall_time_per_file = 300s;
  ReaderPool reader(kTestingReader, budgets, 1);
  const fs::path work = dir.write("f.qvtest-work.txt.pdf", "x");
  const FileReading expected = read_and_summarize(work, parsers::parse_document);
  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < 2 * cores; ++i) {
    busy.emplace_back([&stop] {
      std::atomic<uint64_t> spins{0};
      while (!stop.load(std::memory_order_relaxed)) spins.fetch_add(1, std::memory_order_relaxed);
    });
  }
  const FileReading worked = reader.read(work);
  const FileReading spun = reader.read(dir.write("g.qvtest-spin.pdf", "x"));
  stop = true;
  for (std::thread& thread : busy) thread.join();
  EXPECT_EQ(worked, expected);
  EXPECT_EQ(spun, (FileReading{parsers::special_result(kTimeoutIssue), {}}));
}

TEST(ReaderProcess, MemoryBeyondTheCapIsAMemoryError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "跳过：地址消毒器预留大量地址空间，消毒构建中不设内存上限";
#else
  if (testing::under_wine()) {
    GTEST_SKIP() << "跳过：Wine 不执行作业对象的进程内存上限（JOB_OBJECT_LIMIT_PROCESS_MEMORY），"
                    "只能在 Windows 上验证";
  }
  TempDir dir;
  ReaderBudgets budgets;
  budgets.memory_bytes = int64_t{512} << 20;
  ReaderPool reader(kTestingReader, budgets, 1);
  const FileReading result = reader.read(dir.write("e.qvtest-hog.pdf", "x"));
  EXPECT_EQ(result.parsed, parsers::special_result("文件读取异常（MemoryError）"));
#endif
}

// A reader program that cannot be started is tried once: every later
// document gets the same failure at once, even once the program is there.
TEST(ReaderProcess, AMissingReaderProgramIsAMissingComponent) {
  TempDir dir;
  const fs::path program = dir.path() / kTestingReader.filename();
  ReaderPool reader(program, {}, 2);
  const fs::path path = dir.write("a.pdf", "x");
  const auto missing = parsers::special_result("缺少本地解析组件，请重新安装完整工具");
  EXPECT_EQ(reader.read(path).parsed, missing);
  EXPECT_TRUE(reader.unstartable());
  fs::copy_file(kTestingReader, program);
  EXPECT_EQ(reader.read(path).parsed, missing);
}

#ifdef _WIN32
// The scanner ReadersDieWithTheProcessThatStartedThem kills: this test
// program started again with the variable naming a file its reader never
// answers for. It runs before the tests and never returns.
const bool kScannerRole = [] {
  const wchar_t* slow = ::_wgetenv(L"QUORVANE_TEST_SCANNER_READS");
  if (slow == nullptr) return false;
  ReaderPool reader(kTestingReader, {}, 1);
  reader.read(fs::path(slow));
  std::_Exit(0);
}();

// True while the process `id` runs.
bool alive(ProcessId id) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return false;
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}
#endif

TEST(ReaderProcess, ReadersDieWithTheProcessThatStartedThem) {
  TempDir dir;
  const fs::path slow = dir.write("f.qvtest-sleep.pdf", "x");
#ifdef _WIN32
  // Start this program again as the scanner.
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
  ASSERT_FALSE(self.empty());
  std::wstring command = L"\"" + self + L"\"";
  ::SetEnvironmentVariableW(L"QUORVANE_TEST_SCANNER_READS", slow.c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const BOOL started = ::CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &info);
  ::SetEnvironmentVariableW(L"QUORVANE_TEST_SCANNER_READS", nullptr);
  ASSERT_TRUE(started);
  ::CloseHandle(info.hThread);
  const ProcessId scanner = info.dwProcessId;
#else
  const pid_t scanner = ::fork();
  ASSERT_GE(scanner, 0);
  if (scanner == 0) {
    ReaderPool reader(kTestingReader, {}, 1);
    reader.read(slow);  // never answers
    std::_Exit(0);
  }
#endif
  // Wait for the scanner's reader to start, then kill the scanner outright.
  std::vector<ProcessId> readers;
  for (int i = 0; i < 1000 && readers.empty(); ++i) {
    std::this_thread::sleep_for(10ms);
    readers = children_of(scanner);
  }
  // A reader shows from the moment it is created, before it is placed in
  // its job and let run: give the scanner time to finish starting it.
  std::this_thread::sleep_for(1s);
#ifdef _WIN32
  ::TerminateProcess(info.hProcess, 1);
  ::WaitForSingleObject(info.hProcess, INFINITE);
  ::CloseHandle(info.hProcess);
#else
  ::kill(scanner, SIGKILL);
  int status = 0;
  ::waitpid(scanner, &status, 0);
#endif
  ASSERT_EQ(readers.size(), 1u);
  for (int i = 0; i < 500 && alive(readers[0]); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(alive(readers[0])) << "the reader outlived the process that started it";
}

}  // namespace
}  // namespace quorvane::scanner
