/*
 * Runs the scan cache against real SQLite files in temporary folders: round trips, replacement,
 * files set aside, folders that cannot be used, pruning and two writers at once. The current time
 * is passed to open as plain seconds, so a test can let months go by without waiting. Several
 * tests destroy one cache and open another on the same folder, so what they find must have come
 * through the file. The log is checked as well: empty after normal use, one line when a file is
 * set aside or no cache can be opened.
 */
#include "quorvane/scan_cache/scan_cache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quorvane::scan_cache {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr int64_t kDay = 24 * 3600;

// Equal arguments give equal keys, so a test can rebuild the key it stored and compare all fields
// at once.
FileKey key_for(const std::string& path, int64_t size = 10) {
  FileKey key;
  key.path = path;
  key.size = size;
  key.modified_seconds = 1700000000;
  key.modified_nanoseconds = 123456789;
  key.changed_seconds = 1700000001;
  key.changed_nanoseconds = 987654321;
  // Identities use the whole 64 bits (Windows file indexes do).
  key.device = 0xFEDCBA9876543210ULL;
  // Both identities have the top bit set, beyond the signed 64-bit integers SQLite stores, so the
  // round trip has to preserve the bit pattern.
  key.file_id = 0x8000000000000001ULL;
  key.kind = ReadingKind{7, true};
  return key;
}

std::shared_ptr<ScanCache> open_at(const fs::path& folder, int64_t now,
                                   std::vector<std::string>& log, const CacheLimits& limits = {}) {
  return ScanCache::open(folder, now, log, limits);
}

// Runs `sql` on the cache file in `folder`, outside the cache.
void run_sql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  // Closed before the test reads the file's bytes and the cache opens it.
  sqlite3_close(db);
}

TEST(ScanCache, KeepsEveryKeyFieldAndTheReadingBytes) {
  TempDir dir;
  std::vector<std::string> log;
  // The explicit length keeps the leading zero byte, which would otherwise end the string at once:
  // 2 + 6 + 1 + 8 = 17. The literal is split because the "b" of "binary" would be read as another
  // hex digit of \x01.
  const std::string reading(
      "\0\x01"
      "binary\xff reading",
      17);
  // A path that is not valid text, as POSIX paths may be.
  const std::string path = "/srv/\xe5\x90\x88\xff/a.pdf";
  {
    auto cache = open_at(dir.path(), 1000, log);
    ASSERT_NE(cache, nullptr);
    // There is no flush here, so the entry has to reach the file by the time the cache is
    // destroyed at the end of this block.
    cache->put(key_for(path), reading);
  }
  auto cache = open_at(dir.path(), 1000, log);
  ASSERT_NE(cache, nullptr);
  const std::optional<Stored> stored = cache->find(path);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->key, key_for(path));
  EXPECT_EQ(stored->reading, reading);
  EXPECT_EQ(stored->seen, 1000);
  EXPECT_FALSE(cache->find("/srv/other").has_value());
  EXPECT_TRUE(log.empty());
}

TEST(ScanCache, APathHasOneEntryTheLatest) {
  TempDir dir;
  std::vector<std::string> log;
  auto cache = open_at(dir.path(), 1000, log);
  ASSERT_NE(cache, nullptr);
  cache->put(key_for("/a", 1), "old");
  // Flushing between the two puts makes the second replace an entry that has already left the
  // pending batch.
  cache->flush();
  cache->put(key_for("/a", 2), "new");
  cache->flush();
  const std::optional<Stored> stored = cache->find("/a");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->key.size, 2);
  EXPECT_EQ(stored->reading, "new");
}

TEST(ScanCache, DamagedOrForeignFileIsSetAsideAndAFreshOneStarted) {
  struct Case {
    const char* name;
    std::string bytes;  // written as the cache file; empty: made by `sql`
    std::string sql;
  } cases[] = {
      {"garbage", std::string(8192, 'x'), ""},
      {"truncated header", "SQLite format 3", ""},
      {"another program's database", "", "CREATE TABLE notes(text); PRAGMA application_id=42;"},
      {"another layout of this program's", "",
       "CREATE TABLE readings(x); PRAGMA application_id=1364546371; PRAGMA user_version=99;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.path() / kCacheFileName;
    if (c.sql.empty()) {
      dir.write(kCacheFileName, c.bytes);
    } else {
      run_sql(file, c.sql);
    }
    // Taken before opening, since opening puts a fresh file under this name.
    const std::string before = testing::read_all(file);
    std::vector<std::string> log;
    auto cache = open_at(dir.path(), 1000, log);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(log.size(), 1u);
    fs::path aside = file;
    // += appends to the file name itself; /= would name a child of the file.
    aside += kSetAsideSuffix;
    // Moved aside untouched.
    EXPECT_TRUE(testing::read_all(aside) == before);
    cache->put(key_for("/a"), "r");
    cache->flush();
    EXPECT_TRUE(cache->find("/a").has_value());
  }
}

TEST(ScanCache, AFolderThatCannotBeUsedMeansNoCacheAndOneLine) {
  TempDir dir;
  const fs::path file = dir.write("not-a-folder", "x");
  // In turn: a plain file, a path below a plain file, and an empty path.
  for (const fs::path& folder : {file, file / "below", fs::path()}) {
    SCOPED_TRACE(folder.string());
    std::vector<std::string> log;
    EXPECT_EQ(open_at(folder, 1000, log), nullptr);
    EXPECT_EQ(log.size(), 1u);
  }
}

TEST(ScanCache, AReadOnlyFolderMeansNoCache) {
  TempDir dir;
  const fs::path folder = dir.mkdir("cache");
  {
    std::vector<std::string> log;
    ASSERT_NE(open_at(folder, 1000, log), nullptr);  // the file exists, then the folder is locked
  }
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // Some users, such as root, can write despite the permissions. If the probe file opens, the
  // condition under test cannot be set up and the test is skipped.
  if (std::ofstream(folder / "probe").is_open()) {
    fs::permissions(folder, fs::perms::owner_all);
    GTEST_SKIP() << "permissions do not bind this user";
  }
  std::vector<std::string> log;
  const auto cache = open_at(folder, 1000, log);
  // Restored before the checks, so that the folder can be emptied again whatever they find.
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(cache, nullptr);
  EXPECT_EQ(log.size(), 1u);
}

TEST(ScanCache, EntriesUnseenTooLongAndTheOldestBeyondTheBoundArePruned) {
  TempDir dir;
  std::vector<std::string> log;
  CacheLimits limits;
  limits.max_entries = 3;
  // Written on days 0, 1, 2, 3 and 4; "/day0" is used again on day 100.
  for (int day = 0; day < 5; ++day) {
    // Each pass opens its own cache, so the entry is recorded as seen on that day.
    auto cache = open_at(dir.path(), day * kDay, log, limits);
    ASSERT_NE(cache, nullptr);
    cache->put(key_for("/day" + std::to_string(day)), "r");
  }
  {
    // Opening on day 100 keeps the three seen last (days 2, 3 and 4).
    auto cache = open_at(dir.path(), 100 * kDay, log, limits);
    ASSERT_NE(cache, nullptr);
    EXPECT_FALSE(cache->find("/day0").has_value());
    EXPECT_FALSE(cache->find("/day1").has_value());
    const std::optional<Stored> used = cache->find("/day4");
    ASSERT_TRUE(used.has_value());
    // Marks /day4 as seen on day 100; the last opening depends on this.
    cache->keep(*used);
  }
  // Day 4 + 180 days + 1: only the entry used on day 100 is left.
  auto cache = open_at(dir.path(), (4 + 180) * kDay + 1, log, limits);
  ASSERT_NE(cache, nullptr);
  // Day 184 is 182 days after /day2 was seen and 181 after /day3, both over the limit. /day4 would
  // also be over it, by one second, had it not been kept on day 100; its age is now 84 days.
  EXPECT_FALSE(cache->find("/day2").has_value());
  EXPECT_FALSE(cache->find("/day3").has_value());
  EXPECT_TRUE(cache->find("/day4").has_value());
  EXPECT_TRUE(log.empty());
}

TEST(ScanCache, TwoProgramsWritingAtOnceWaitForEachOther) {
  TempDir dir;
  CacheLimits limits;
  // Small batches spread the 400 puts of a writer over many writes, so the two have many chances
  // to meet.
  limits.batch_entries = 4;
  constexpr int kEach = 400;
  std::vector<std::thread> writers;
  writers.reserve(2);
  // One log per writer, so the threads share no vector.
  std::vector<std::string> logs[2];
  for (int w = 0; w < 2; ++w) {
    // `w` is captured by value because the loop changes it while the thread runs; the rest is used
    // by reference and outlives the join.
    writers.emplace_back([&, w] {
      auto cache = open_at(dir.path(), 1000, logs[w], limits);
      ASSERT_NE(cache, nullptr);
      for (int i = 0; i < kEach; ++i) {
        cache->put(key_for("/w" + std::to_string(w) + "/" + std::to_string(i)), "r");
        // Reads the other writer's entries in the midst of the writing. The result is ignored, as
        // the entry may not be there yet.
        cache->find("/w" + std::to_string(1 - w) + "/" + std::to_string(i));
      }
    });
  }
  for (std::thread& t : writers) t.join();
  EXPECT_TRUE(logs[0].empty()) << (logs[0].empty() ? "" : logs[0][0]);
  EXPECT_TRUE(logs[1].empty()) << (logs[1].empty() ? "" : logs[1][0]);
  std::vector<std::string> log;
  auto cache = open_at(dir.path(), 1000, log, limits);
  ASSERT_NE(cache, nullptr);
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < kEach; ++i) {
      // All 800 entries must be there, so neither writer lost a batch to the other.
      EXPECT_TRUE(cache->find("/w" + std::to_string(w) + "/" + std::to_string(i)).has_value());
    }
  }
}

}  // namespace
}  // namespace quorvane::scan_cache
