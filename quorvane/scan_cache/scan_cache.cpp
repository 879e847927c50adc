#include "quorvane/scan_cache/scan_cache.h"

#include <sqlite3.h>

#include <system_error>
#include <thread>
#include <utility>

#include "quorvane/platform/platform.h"

namespace quorvane::scan_cache {

namespace fs = std::filesystem;

namespace {

// Marks the file as this program's cache ("QVSC"); a file with another mark
// belongs to some other program.
constexpr int kApplicationId = 0x51565343;
// The layout of the tables; a file of another layout is started afresh.
constexpr int kSchemaVersion = 1;
// How stale an entry's time seen may get before a scan that uses it
// rewrites it: a day, so a rescan of an unchanged folder writes almost
// nothing, while pruning after months stays exact to the day.
constexpr int64_t kSeenResolutionSeconds = 24 * 3600;
// Finds share one read transaction, ended after this many finds, after
// kReadSpan, or before a write: a transaction of its own per find costs each
// find a round of locking the log's shared index, more than the find itself.
// Kept short, so that it holds back the log's checkpoints only briefly.
constexpr size_t kFindsPerRead = 256;
constexpr std::chrono::milliseconds kReadSpan{200};
// Connections finding at once: more than the threads that find on local
// storage, few enough that their page caches stay small.
constexpr size_t kMaxFinders = 4;

constexpr char kCreateTables[] =
    "CREATE TABLE IF NOT EXISTS readings ("
    " path BLOB NOT NULL UNIQUE,"
    " size INTEGER NOT NULL,"
    " modified_seconds INTEGER NOT NULL, modified_nanoseconds INTEGER NOT NULL,"
    " changed_seconds INTEGER NOT NULL, changed_nanoseconds INTEGER NOT NULL,"
    " device INTEGER NOT NULL, file_id INTEGER NOT NULL,"
    " reading_version INTEGER NOT NULL, reading_data INTEGER NOT NULL,"
    " reading BLOB NOT NULL,"
    " seen INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS readings_seen ON readings(seen);";

constexpr char kFind[] =
    "SELECT size, modified_seconds, modified_nanoseconds, changed_seconds, changed_nanoseconds,"
    " device, file_id, reading_version, reading_data, reading, seen"
    " FROM readings WHERE path = ?1";
constexpr char kPut[] =
    "INSERT OR REPLACE INTO readings (path, size, modified_seconds, modified_nanoseconds,"
    " changed_seconds, changed_nanoseconds, device, file_id, reading_version, reading_data,"
    " reading, seen) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr char kSeen[] = "UPDATE readings SET seen = ?2 WHERE path = ?1";
constexpr char kPruneOld[] = "DELETE FROM readings WHERE seen < ?1";
constexpr char kCount[] = "SELECT count(*) FROM readings";
constexpr char kPruneExcess[] =
    "DELETE FROM readings WHERE rowid IN (SELECT rowid FROM readings ORDER BY seen LIMIT ?1)";

// One prepared statement, finalized when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
  int error() const { return rc_; }
  sqlite3_stmt* get() const { return stmt_; }

  void bind(int at, int64_t value) { keep(sqlite3_bind_int64(stmt_, at, value)); }
  void bind(int at, std::string_view bytes) {
    // SQLITE_TRANSIENT: SQLite copies the bytes, which may go before the step.
    keep(sqlite3_bind_blob64(stmt_, at, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  }
  // Steps once: SQLITE_ROW, SQLITE_DONE or the error.
  int step() {
    if (rc_ != SQLITE_OK) return rc_;
    return sqlite3_step(stmt_);
  }
  // Runs a statement that returns no rows; SQLITE_OK when it succeeded.
  int run() {
    const int rc = step();
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
  }

 private:
  void keep(int rc) {
    if (rc_ == SQLITE_OK) rc_ = rc;
  }
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

std::string column_bytes(sqlite3_stmt* stmt, int column) {
  const void* data = sqlite3_column_blob(stmt, column);
  const int size = sqlite3_column_bytes(stmt, column);
  if (data == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The one integer a statement such as a PRAGMA returns, or nothing.
std::optional<int64_t> single_integer(sqlite3* db, const char* sql, int& rc) {
  Statement statement(db, sql);
  rc = statement.step();
  if (rc != SQLITE_ROW) return std::nullopt;
  rc = SQLITE_OK;
  return sqlite3_column_int64(statement.get(), 0);
}

bool damaged(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

enum class Setup { kReady, kDamaged, kUnavailable };

struct SetupOutcome {
  Setup setup;
  std::string reason;  // for kUnavailable
  int error = SQLITE_OK;
};

SetupOutcome unavailable(sqlite3* db, int rc) {
  if (damaged(rc)) return {Setup::kDamaged, {}};
  return {Setup::kUnavailable, rc == SQLITE_OK ? std::string() : sqlite3_errmsg(db), rc};
}

// Deletes entries unseen for too long, then the oldest beyond the bound,
// in one transaction.
int prune(sqlite3* db, int64_t now_seconds, const CacheLimits& limits) {
  int rc = exec(db, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return rc;
  Statement old(db, kPruneOld);
  old.bind(1, now_seconds - limits.max_age_seconds);
  rc = old.run();
  if (rc == SQLITE_OK) {
    const std::optional<int64_t> count = single_integer(db, kCount, rc);
    if (count && *count > limits.max_entries) {
      Statement excess(db, kPruneExcess);
      excess.bind(1, *count - limits.max_entries);
      rc = excess.run();
    }
  }
  if (rc == SQLITE_OK) rc = exec(db, "COMMIT");
  if (rc != SQLITE_OK) exec(db, "ROLLBACK");
  return rc;
}

// Makes `db` ready: write-ahead logging, this program's tables, pruned.
SetupOutcome set_up(sqlite3* db, int64_t now_seconds, const CacheLimits& limits) {
  sqlite3_busy_timeout(db, static_cast<int>(limits.busy_timeout.count()));
  // The marks are read first, before anything is written: a file that is
  // not a database fails here, and another program's file is left as it
  // was.
  // One statement, so that the three are read at one moment: another
  // program may be setting up the file meanwhile.
  Statement marks(db,
                  "SELECT (SELECT application_id FROM pragma_application_id()),"
                  " (SELECT user_version FROM pragma_user_version()),"
                  " (SELECT count(*) FROM sqlite_master)");
  int rc = marks.step();
  if (rc != SQLITE_ROW) return unavailable(db, rc == SQLITE_DONE ? SQLITE_ERROR : rc);
  const int64_t application = sqlite3_column_int64(marks.get(), 0);
  const int64_t schema = sqlite3_column_int64(marks.get(), 1);
  const int64_t objects = sqlite3_column_int64(marks.get(), 2);
  sqlite3_reset(marks.get());
  const bool empty = application == 0 && schema == 0 && objects == 0;
  if (!empty && (application != kApplicationId || schema != kSchemaVersion)) {
    return {Setup::kDamaged, {}};
  }
  rc = exec(db, "PRAGMA journal_mode=WAL");
  if (rc != SQLITE_OK) return unavailable(db, rc);
  // Committed transactions survive the program being killed; only a
  // power loss may take back the last ones, which costs a rescan nothing
  // but time.
  rc = exec(db, "PRAGMA synchronous=NORMAL");
  if (rc != SQLITE_OK) return unavailable(db, rc);
  if (empty) {
    // Two programs starting a new file at once both get here; the tables
    // are created only when missing, and the marks are the same.
    const std::string create = std::string("BEGIN IMMEDIATE;") + kCreateTables +
                               "PRAGMA application_id=" + std::to_string(kApplicationId) +
                               ";PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                               ";COMMIT;";
    rc = exec(db, create.c_str());
    if (rc != SQLITE_OK) {
      exec(db, "ROLLBACK");
      return unavailable(db, rc);
    }
  }
  rc = prune(db, now_seconds, limits);
  // Another program holding the file longer than the wait only delays the
  // pruning to the next scan.
  if (rc != SQLITE_OK && (rc & 0xFF) != SQLITE_BUSY) return unavailable(db, rc);
  return {Setup::kReady, {}};
}

// Moves the cache file at `file` aside, and drops its log and index files,
// which belong to it.
void set_aside(const fs::path& file) {
  std::error_code ec;
  fs::path aside = file;
  aside += kSetAsideSuffix;
  fs::rename(file, aside, ec);
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path companion = file;
    companion += suffix;
    fs::remove(companion, ec);
  }
}

}  // namespace

std::shared_ptr<ScanCache> ScanCache::open(const fs::path& folder, int64_t now_seconds,
                                           std::vector<std::string>& log,
                                           const CacheLimits& limits) {
  const auto give_up = [&log](const std::string& reason) {
    log.push_back("扫描缓存不可用，本次体检不使用缓存：" + reason);
    return nullptr;
  };
  if (folder.empty()) return give_up("找不到用户的缓存文件夹");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return give_up(platform::path_to_utf8(folder) + "：" + ec.message());
  const fs::path file = folder / kCacheFileName;
  const auto busy_deadline = std::chrono::steady_clock::now() + limits.busy_timeout;
  for (int attempt = 0;; ++attempt) {
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(platform::path_to_utf8(file).c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    SetupOutcome outcome =
        rc == SQLITE_OK ? set_up(db, now_seconds, limits)
                        : SetupOutcome{Setup::kUnavailable,
                                       db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc), rc};
    if (outcome.setup == Setup::kReady) {
      return std::shared_ptr<ScanCache>(
          new ScanCache(db, platform::path_to_utf8(file), now_seconds, limits));
    }
    sqlite3_close_v2(db);
    // Some steps of setting a file up (changing its journal, recovering
    // another program's log) give up at once instead of waiting while
    // another program sets it up too: they are tried again, as long as a
    // write would wait.
    if ((outcome.error & 0xFF) == SQLITE_BUSY && std::chrono::steady_clock::now() < busy_deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      --attempt;
      continue;
    }
    if (outcome.setup == Setup::kDamaged && attempt == 0) {
      set_aside(file);
      fs::path aside = file;
      aside += kSetAsideSuffix;
      log.push_back("扫描缓存文件已损坏或不是本程序的文件，已移到 " +
                    platform::path_to_utf8(aside) + "，重新建立缓存");
      continue;
    }
    return give_up(platform::path_to_utf8(file) + "：" +
                   (outcome.reason.empty() ? std::string("无法使用") : outcome.reason));
  }
}

struct ScanCache::Finder {
  Finder() = default;
  Finder(const Finder&) = delete;
  Finder& operator=(const Finder&) = delete;
  ~Finder() {
    end_read();
    sqlite3_finalize(find);
    sqlite3_close_v2(db);
  }

  void end_read() {
    if (!reading) return;
    exec(db, "COMMIT");
    reading = false;
  }

  sqlite3* db = nullptr;
  sqlite3_stmt* find = nullptr;
  // The read transaction the last finds shared, if one is open.
  bool reading = false;
  size_t finds_in_read = 0;
  std::chrono::steady_clock::time_point read_began;
};

ScanCache::ScanCache(sqlite3* db, std::string file, int64_t now_seconds, const CacheLimits& limits)
    : db_(db),
      file_(std::move(file)),
      now_(now_seconds),
      limits_(limits),
      last_flush_(std::chrono::steady_clock::now()) {}

ScanCache::~ScanCache() {
  idle_finders_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  flush_locked();
  sqlite3_close_v2(db_);
}

std::unique_ptr<ScanCache::Finder> ScanCache::take_finder() {
  std::unique_lock<std::mutex> lock(finders_mutex_);
  finder_returned_.wait(lock, [&] { return !idle_finders_.empty() || finders_ < kMaxFinders; });
  if (!idle_finders_.empty()) {
    std::unique_ptr<Finder> finder = std::move(idle_finders_.back());
    idle_finders_.pop_back();
    return finder;
  }
  ++finders_;
  lock.unlock();
  auto finder = std::make_unique<Finder>();
  if (sqlite3_open_v2(file_.c_str(), &finder->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(finder->db, static_cast<int>(limits_.busy_timeout.count()));
    if (sqlite3_prepare_v3(finder->db, kFind, -1, SQLITE_PREPARE_PERSISTENT, &finder->find,
                           nullptr) == SQLITE_OK) {
      return finder;
    }
  }
  finder.reset();
  lock.lock();
  --finders_;
  finder_returned_.notify_one();
  return nullptr;
}

void ScanCache::return_finder(std::unique_ptr<Finder> finder) {
  std::lock_guard<std::mutex> lock(finders_mutex_);
  idle_finders_.push_back(std::move(finder));
  finder_returned_.notify_one();
}

std::optional<Stored> ScanCache::find(std::string_view path) {
  std::unique_ptr<Finder> finder = take_finder();
  if (!finder) return std::nullopt;
  const auto now = std::chrono::steady_clock::now();
  if (finder->reading &&
      (finder->finds_in_read >= kFindsPerRead || now - finder->read_began >= kReadSpan)) {
    finder->end_read();
  }
  if (!finder->reading && exec(finder->db, "BEGIN") == SQLITE_OK) {
    finder->reading = true;
    finder->finds_in_read = 0;
    finder->read_began = now;
  }
  ++finder->finds_in_read;
  sqlite3_stmt* row = finder->find;
  std::optional<Stored> found;
  if (sqlite3_bind_blob64(row, 1, path.data(), path.size(), SQLITE_STATIC) == SQLITE_OK &&
      sqlite3_step(row) == SQLITE_ROW) {
    Stored& stored = found.emplace();
    FileKey& key = stored.key;
    key.path = std::string(path);
    key.size = sqlite3_column_int64(row, 0);
    key.modified_seconds = sqlite3_column_int64(row, 1);
    key.modified_nanoseconds = static_cast<int32_t>(sqlite3_column_int64(row, 2));
    key.changed_seconds = sqlite3_column_int64(row, 3);
    key.changed_nanoseconds = static_cast<int32_t>(sqlite3_column_int64(row, 4));
    key.device = static_cast<uint64_t>(sqlite3_column_int64(row, 5));
    key.file_id = static_cast<uint64_t>(sqlite3_column_int64(row, 6));
    key.kind.version = sqlite3_column_int64(row, 7);
    key.kind.reading_data = sqlite3_column_int64(row, 8) != 0;
    stored.reading = column_bytes(row, 9);
    stored.seen = sqlite3_column_int64(row, 10);
  }
  sqlite3_reset(row);
  sqlite3_clear_bindings(row);
  return_finder(std::move(finder));
  return found;
}

void ScanCache::keep(const Stored& entry) {
  if (now_ - entry.seen < kSeenResolutionSeconds) return;
  std::lock_guard<std::mutex> lock(mutex_);
  queue_locked(Pending{entry.key, {}, true});
}

void ScanCache::put(FileKey key, std::string reading) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_locked(Pending{std::move(key), std::move(reading), false});
}

void ScanCache::flush() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    flush_locked();
  }
  std::lock_guard<std::mutex> lock(finders_mutex_);
  for (const std::unique_ptr<Finder>& finder : idle_finders_) finder->end_read();
}

void ScanCache::queue_locked(Pending pending) {
  if (!writable_) return;
  queue_.push_back(std::move(pending));
  if (queue_.size() >= limits_.batch_entries ||
      std::chrono::steady_clock::now() - last_flush_ >= limits_.batch_interval) {
    flush_locked();
  }
}

void ScanCache::flush_locked() {
  last_flush_ = std::chrono::steady_clock::now();
  if (queue_.empty() || !writable_) {
    queue_.clear();
    return;
  }
  int rc = exec(db_, "BEGIN IMMEDIATE");
  if (rc == SQLITE_OK) {
    Statement put(db_, kPut);
    Statement seen(db_, kSeen);
    for (const Pending& pending : queue_) {
      const FileKey& key = pending.key;
      if (pending.seen_only) {
        seen.bind(1, key.path);
        seen.bind(2, now_);
        rc = seen.run();
      } else {
        put.bind(1, key.path);
        put.bind(2, key.size);
        put.bind(3, key.modified_seconds);
        put.bind(4, int64_t{key.modified_nanoseconds});
        put.bind(5, key.changed_seconds);
        put.bind(6, int64_t{key.changed_nanoseconds});
        put.bind(7, static_cast<int64_t>(key.device));
        put.bind(8, static_cast<int64_t>(key.file_id));
        put.bind(9, key.kind.version);
        put.bind(10, int64_t{key.kind.reading_data ? 1 : 0});
        put.bind(11, std::string_view(pending.reading));
        put.bind(12, now_);
        rc = put.run();
      }
      if (rc != SQLITE_OK) break;
    }
    if (rc == SQLITE_OK) rc = exec(db_, "COMMIT");
    if (rc != SQLITE_OK) exec(db_, "ROLLBACK");
  }
  queue_.clear();
  // A full disk or a file made read-only stays so for the rest of the scan:
  // it goes on without writing. Waiting too long for another program only
  // loses this batch.
  if (rc != SQLITE_OK && (rc & 0xFF) != SQLITE_BUSY) writable_ = false;
}

}  // namespace quorvane::scan_cache
