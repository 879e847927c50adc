// A scan with the scan cache against a full scan: whatever changed between
// two scans, the rescan finds what a full scan of the changed folder finds,
// and reads exactly the files it could not take from the cache.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "quorvane/scan_cache/scan_cache.h"
#include "quorvane/scanner/scan_folder.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/temp_dir.h"

namespace quorvane::scanner {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The files of kinds that are read in the fixture below.
constexpr int64_t kReadFiles = 4;

// A small folder: plain text read in this process, a PDF read in a reader
// process, and two copies of a picture that is only listed, whose digests
// the duplicate search needs.
void make_folder(const TempDir& dir) {
  dir.write("docs/合同.txt", "合同编号 A-001，联系电话 13800138000。\n");
  dir.write("docs/sub/制度.md", "# 管理制度\n\n第一条 总则。\n");
  dir.write("docs/sub/说明.txt", "使用说明，第二版。\n");
  dir.write("docs/报告.pdf", testing::make_pdf({"quarterly report page one"}));
  dir.write("docs/照片.jpg", "not really a picture");
  dir.write("docs/sub/照片副本.jpg", "not really a picture");
}

ScanResult scan(const fs::path& folder, const fs::path& cache, bool use_cache) {
  ScanOptions options;
  options.now = "2026-03-01T09:00:00";
  options.use_cache = use_cache;
  options.cache_folder = cache;
  return scan_folder(folder, options);
}

// Replaces the bytes of `path` with `bytes` and gives it back its
// modification time: only its change time (and its bytes) differ.
void rewrite_keeping_time(const fs::path& path, const std::string& bytes) {
  const fs::file_time_type modified = fs::last_write_time(path);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  fs::last_write_time(path, modified);
}

TEST(ScanCacheUse, EachRescanEqualsAFullScanOfTheChangedFolder) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& docs)> change;
    int64_t read_again;  // files the rescan must read
  } cases[] = {
      {"nothing changed", [](const fs::path&) {}, 0},
      {"content changed, size and modification time restored",
       [](const fs::path& docs) {
         const fs::path file = docs / u8"合同.txt";
         std::string bytes = testing::read_all(file);
         // Same length: the phone number becomes another one.
         bytes.replace(bytes.find("13800138000"), 11, "xxxxxxxxxxx");
         rewrite_keeping_time(file, bytes);
       },
       1},
      {"a listed picture changed, size and modification time restored",
       [](const fs::path& docs) {
         rewrite_keeping_time(docs / "sub" / u8"照片副本.jpg", "NOT really a picture");
       },
       0},
      {"renamed",
       [](const fs::path& docs) { fs::rename(docs / u8"合同.txt", docs / u8"合同2.txt"); }, 1},
      {"replaced by another file of the same size and time",
       [](const fs::path& docs) {
         const fs::path file = docs / "sub" / u8"制度.md";
         std::string bytes = testing::read_all(file);
         const fs::path other = docs / "other.tmp";
         {
           std::ofstream out(other, std::ios::binary);
           out << std::string(bytes.size(), 'z');
         }
         fs::last_write_time(other, fs::last_write_time(file));
         fs::rename(other, file);
       },
       1},
      {"deleted", [](const fs::path& docs) { fs::remove(docs / "sub" / u8"说明.txt"); }, 0},
      {"added",
       [](const fs::path& docs) {
         std::ofstream(docs / u8"新增.txt", std::ios::binary) << "新增的资料。\n";
       },
       1},
      {"folder moved",
       [](const fs::path& docs) {
         fs::create_directories(docs / u8"归档");
         fs::rename(docs / "sub", docs / u8"归档" / "sub");
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    make_folder(dir);
    const fs::path docs = dir.path() / "docs";
    const fs::path cache = dir.path() / "cache";
    const ScanResult first = scan(docs, cache, true);
    EXPECT_EQ(first.files_read, kReadFiles);
    EXPECT_EQ(first.files_from_cache, 0);
    c.change(docs);
    const ScanResult rescan = scan(docs, cache, true);
    const ScanResult full = scan(docs, cache, false);
    EXPECT_EQ(rescan, full);
    EXPECT_EQ(rescan.files_read, c.read_again);
    EXPECT_EQ(rescan.files_read + rescan.files_from_cache, full.files_read);
    EXPECT_TRUE(rescan.log.empty());
  }
}

// Runs `sql` on the cache file in `cache`, as another program would.
void change_cache(const fs::path& cache, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((cache / scan_cache::kCacheFileName).string().c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(ScanCacheUse, ReadingsMadeAnotherWayAreNotReused) {
  for (const char* sql : {"UPDATE readings SET reading_version = reading_version + 1",
                          "UPDATE readings SET reading_data = 1 - reading_data",
                          // Entries of another program version that do not decode.
                          "UPDATE readings SET reading = x'0102'"}) {
    SCOPED_TRACE(sql);
    TempDir dir;
    make_folder(dir);
    const fs::path docs = dir.path() / "docs";
    const fs::path cache = dir.path() / "cache";
    const ScanResult first = scan(docs, cache, true);
    change_cache(cache, sql);
    const ScanResult rescan = scan(docs, cache, true);
    EXPECT_EQ(rescan, first);
    EXPECT_EQ(rescan.files_read, kReadFiles);
    // The readings made again replace the others.
    EXPECT_EQ(scan(docs, cache, true).files_from_cache, kReadFiles);
  }
}

// A reading that failed for a reason that may pass (here the reader program
// was missing) is not kept: the next scan reads the file again.
TEST(ScanCacheUse, FailuresThatMayPassAreReadAgain) {
  TempDir dir;
  make_folder(dir);
  const fs::path docs = dir.path() / "docs";
  const fs::path cache = dir.path() / "cache";
  ScanOptions options;
  options.now = "2026-03-01T09:00:00";
  options.use_cache = true;
  options.cache_folder = cache;
  options.reader_program = dir.path() / "no_such_reader";
  const ScanResult first = scan_folder(docs, options);
  ASSERT_NE(first, scan(docs, dir.path() / "other", false));
  const ScanResult rescan = scan(docs, cache, true);
  EXPECT_EQ(rescan.files_read, 1);  // the PDF
  EXPECT_EQ(rescan, scan(docs, dir.path() / "other", false));
}

TEST(ScanCacheUse, ADamagedCacheIsStartedAfreshWithOneLine) {
  TempDir dir;
  make_folder(dir);
  const fs::path docs = dir.path() / "docs";
  const fs::path cache = dir.path() / "cache";
  const ScanResult first = scan(docs, cache, true);
  {
    // Garbage over the first pages, as a failing disk might leave it.
    std::fstream file(cache / scan_cache::kCacheFileName,
                      std::ios::binary | std::ios::in | std::ios::out);
    file << std::string(4096, '\x5a');
  }
  const ScanResult rescan = scan(docs, cache, true);
  EXPECT_EQ(rescan, first);
  EXPECT_EQ(rescan.files_read, kReadFiles);
  EXPECT_EQ(rescan.log.size(), 1u);
  const ScanResult again = scan(docs, cache, true);
  EXPECT_EQ(again.files_from_cache, kReadFiles);
  EXPECT_TRUE(again.log.empty());
}

TEST(ScanCacheUse, ACacheFolderThatCannotBeMadeMeansAScanWithoutCache) {
  TempDir dir;
  make_folder(dir);
  const fs::path docs = dir.path() / "docs";
  const fs::path blocker = dir.write("blocker", "a file where the cache folder would go");
  const ScanResult full = scan(docs, {}, false);
  const ScanResult without = scan(docs, blocker / "cache", true);
  EXPECT_EQ(without, full);
  EXPECT_EQ(without.files_read, kReadFiles);
  EXPECT_EQ(without.log.size(), 1u);
}

TEST(ScanCacheUse, TwoScansAtOnceShareTheCache) {
  TempDir dir;
  // Enough files that the two scans write batches at the same time.
  for (int i = 0; i < 300; ++i) {
    dir.write("docs/f" + std::to_string(i) + ".txt", "第" + std::to_string(i) + "份资料。\n");
  }
  const fs::path docs = dir.path() / "docs";
  const fs::path cache = dir.path() / "cache";
  ScanResult results[2];
  std::thread other([&] { results[1] = scan(docs, cache, true); });
  results[0] = scan(docs, cache, true);
  other.join();
  const ScanResult full = scan(docs, {}, false);
  for (const ScanResult& result : results) {
    EXPECT_EQ(result, full);
    EXPECT_TRUE(result.log.empty());
  }
  EXPECT_EQ(scan(docs, cache, true).files_from_cache, 300);
}

}  // namespace
}  // namespace quorvane::scanner
