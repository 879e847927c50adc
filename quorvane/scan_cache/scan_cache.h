// ScanCache: what earlier scans learned of each file, kept in one SQLite
// file in the user's cache folder, so that a rescan does not read a file
// that has not changed.
//
// Each entry holds one path's key (size, times, identity, how it was read)
// and the reading the scan made of its bytes, as opaque bytes the scanner
// encodes; never the file's text. Entries are written in batches, each in
// one transaction, while a scan runs: a scan that is killed keeps every
// batch it finished. The file is in write-ahead-log mode and waits for
// another program's writes instead of failing. A file that is damaged or
// not this program's is moved aside and a new one started. Entries no scan
// has seen for kMaxAgeSeconds are pruned, and the number of entries is
// bounded.
//
// Every method may be called from several threads at once. None throws:
// the cache failing only makes a scan read more.

#ifndef QUORVANE_SCAN_CACHE_SCAN_CACHE_H_
#define QUORVANE_SCAN_CACHE_SCAN_CACHE_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/scan_cache/file_key.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quorvane::scan_cache {

inline constexpr char kCacheFileName[] = "scan_cache.sqlite";
// Where a damaged or foreign cache file is moved to, replacing the last one.
inline constexpr char kSetAsideSuffix[] = ".bad";
inline constexpr int64_t kMaxAgeSeconds = int64_t{180} * 24 * 3600;

struct CacheLimits {
  // Entries not seen by a scan for this long are pruned when a cache opens.
  int64_t max_age_seconds = kMaxAgeSeconds;
  // At most this many entries are kept: beyond it, those seen longest ago
  // go. Half a million entries are a few hundred megabytes at most.
  int64_t max_entries = 500000;
  // Entries written in one transaction, and the longest time a finished
  // entry waits for its batch.
  size_t batch_entries = 64;
  std::chrono::milliseconds batch_interval{1000};
  // How long a write waits for another program's.
  std::chrono::milliseconds busy_timeout{30000};
};

// One stored entry.
struct Stored {
  FileKey key;
  std::string reading;
  int64_t seen = 0;  // seconds since the epoch of the last scan that used it
};

class ScanCache {
 public:
  // Opens, or creates, the cache file in `folder` (created when missing),
  // at time `now_seconds`, and prunes it. Nullptr when it cannot be opened
  // or written; `log` then gets a line saying so, as it does when a damaged
  // or foreign file was moved aside.
  static std::shared_ptr<ScanCache> open(const std::filesystem::path& folder, int64_t now_seconds,
                                         std::vector<std::string>& log,
                                         const CacheLimits& limits = {});
  // Writes what is still queued.
  ~ScanCache();
  ScanCache(const ScanCache&) = delete;
  ScanCache& operator=(const ScanCache&) = delete;

  // The entry stored for the file whose native path bytes are `path`, or
  // nothing.
  std::optional<Stored> find(std::string_view path);

  // Notes that this scan used `entry`; its time seen is brought up to date
  // (in a later batch) when it is a day old or more.
  void keep(const Stored& entry);

  // Queues `reading` as the entry of `key`, replacing the path's entry;
  // it is written with its batch.
  void put(FileKey key, std::string reading);

  // Writes what is queued in one transaction, and ends the reads the last
  // finds shared.
  void flush();

 private:
  struct Pending {
    FileKey key;
    std::string reading;
    bool seen_only = false;  // only its time seen changes
  };

  // A connection of its own for finds, so that finds on several threads
  // run side by side instead of waiting for one another and for writes.
  struct Finder;

  ScanCache(sqlite3* db, std::string file, int64_t now_seconds, const CacheLimits& limits);
  void flush_locked();
  void queue_locked(Pending pending);
  // An idle finder, or a new one while fewer than kMaxFinders are open, or
  // the first to come back; nullptr when none could be opened.
  std::unique_ptr<Finder> take_finder();
  void return_finder(std::unique_ptr<Finder> finder);

  std::mutex mutex_;  // guards the writing connection and the queue
  sqlite3* db_;
  const std::string file_;  // the cache file's path, UTF-8
  const int64_t now_;
  const CacheLimits limits_;
  std::vector<Pending> queue_;
  std::chrono::steady_clock::time_point last_flush_;
  bool writable_ = true;  // false once a write failed: the scan goes on without

  std::mutex finders_mutex_;
  std::condition_variable finder_returned_;
  std::vector<std::unique_ptr<Finder>> idle_finders_;
  size_t finders_ = 0;  // open, idle or in use
};

}  // namespace quorvane::scan_cache

#endif  // QUORVANE_SCAN_CACHE_SCAN_CACHE_H_
