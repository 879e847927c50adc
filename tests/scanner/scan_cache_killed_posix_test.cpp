// A scan killed while it runs keeps the readings of the batches it
// finished, and the next scan goes on from there.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "quorvane/parsers/parse_document.h"
#include "quorvane/scan_cache/scan_cache.h"
#include "quorvane/scanner/scan_folder.h"
#include "tests/support/temp_dir.h"

namespace quorvane::scanner {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr int kFiles = 300;

ScanOptions options_with_cache(const fs::path& cache) {
  ScanOptions options;
  options.now = "2026-03-01T09:00:00";
  options.use_cache = true;
  options.cache_folder = cache;
  return options;
}

// The entries the cache in `cache` holds, read as another program would;
// 0 while it cannot be read.
int64_t entries(const fs::path& cache) {
  sqlite3* db = nullptr;
  int64_t count = 0;
  if (sqlite3_open_v2((cache / scan_cache::kCacheFileName).string().c_str(), &db,
                      SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM readings", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      count = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return count;
}

TEST(ScanCacheKilled, ARerunGoesOnFromTheFinishedBatches) {
  TempDir dir;
  for (int i = 0; i < kFiles; ++i) {
    dir.write("docs/f" + std::to_string(i) + ".txt", "第" + std::to_string(i) + "份资料。\n");
  }
  const fs::path docs = dir.path() / "docs";
  const fs::path cache = dir.path() / "cache";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A slow reading, so the scan is still running when it is killed.
    ScanOptions options = options_with_cache(cache);
    options.read = [](const fs::path& path) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return parsers::parse_document(path);
    };
    scan_folder(docs, options);
    ::_exit(0);
  }
  // Killed once its first batches are written.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (entries(cache) < 64 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the scan ended before it was killed";

  const ScanResult rerun = scan_folder(docs, options_with_cache(cache));
  ScanOptions without = options_with_cache(cache);
  without.use_cache = false;
  EXPECT_EQ(rerun, scan_folder(docs, without));
  EXPECT_GE(rerun.files_from_cache, 64);
  EXPECT_GT(rerun.files_read, 0);
  EXPECT_EQ(rerun.files_read + rerun.files_from_cache, kFiles);
  EXPECT_TRUE(rerun.log.empty());
}

}  // namespace
}  // namespace quorvane::scanner
