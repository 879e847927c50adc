// Benchmark of a whole scan over a slow network share, where every
// file-system call is a round trip.
//
//   bench_slow_share [FOLDER] [--files N] [--rounds R] [--delays 0.2,1,5] [--quick]
//
// Without FOLDER, generates bench_scan's mixed folder of N (default 2,000)
// files. Scans it with quorvane_dump on the local disk, then mounts it with
// latency_fs at each delay (milliseconds per request), once with no kernel
// caching and once with names and attributes cached for 1 s, and measures
// on a fresh mount each time:
//   scan:  quorvane_dump on the mount (median of R runs, default 3);
//   floor: walking the mount, then 32 threads reading every byte of every
//          file once in 1 MiB reads (median of R runs);
// and prints their ratio, the requests per file the scan cost, and whether
// the scan's JSON on the mount equals the one on the local disk (the root
// path replaced). These scans read every file (--no-cache).
// Then, at each delay with no kernel caching, the rescan: on one mount, a
// first scan fills a scan cache of the benchmark's own; then
//   find:   `find MOUNT -type f`, the bare walk (median of R runs);
//   rescan: quorvane_dump on the unchanged folder (median of R runs);
// with their ratio and whether the rescan's records equal the full scan's.
// --quick is --files 200 --rounds 1.
// Skips (exit 0) where FUSE or the programs it runs are missing.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/slow_mount.h"

extern char** environ;  // declared by <unistd.h> on Linux only

namespace fs = std::filesystem;
using quorvane::testing::count_of;
using quorvane::testing::RequestCounts;
using quorvane::testing::SlowMount;
using quorvane::testing::SlowMountOptions;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNow = "2026-01-01T00:00:00+00:00";
constexpr int kFloorThreads = 32;
constexpr size_t kFloorReadSize = size_t{1} << 20;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs `argv` and returns what it printed on stdout, or nothing when it
// could not run or failed. Its stderr is discarded.
std::optional<std::string> run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[65536];
    ssize_t got = 0;
    while ((got = read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
      output.append(buffer, static_cast<size_t>(got));
    }
  }
  close(pipe_ends[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

// A scan that reads every file.
std::optional<std::string> dump(const fs::path& folder) {
  return run({QUORVANE_DUMP_PROGRAM, folder.string(), "--now", kNow, "--no-cache"});
}

// A scan with the scan cache (the benchmark's own, see main).
std::optional<std::string> dump_with_cache(const fs::path& folder) {
  return run({QUORVANE_DUMP_PROGRAM, folder.string(), "--now", kNow});
}

// `json` without the counts of files read and taken from the cache, which
// are all a rescan may change.
std::string without_counts(std::string json) {
  const size_t from = json.find("\"files_read\":");
  const size_t to = json.find("\"access_errors\":");
  if (from != std::string::npos && to != std::string::npos && from < to)
    json.erase(from, to - from);
  return json;
}

// `text` with every occurrence of `from` replaced by `to`.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The floor: lists the folder, then reads every byte of every file once
// with 32 threads taking files from a shared list. Returns the seconds taken.
double read_floor(const fs::path& root) {
  const Clock::time_point start = Clock::now();
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  threads.reserve(kFloorThreads);
  for (int t = 0; t < kFloorThreads; ++t) {
    threads.emplace_back([&] {
      std::vector<char> buffer(kFloorReadSize);
      for (size_t i = next++; i < files.size(); i = next++) {
        const int fd = open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        while (read(fd, buffer.data(), buffer.size()) > 0) {
        }
        close(fd);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return seconds_since(start);
}

int64_t count_files(const fs::path& root) {
  int64_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) ++files;
  }
  return files;
}

RequestCounts difference(const RequestCounts& after, const RequestCounts& before) {
  RequestCounts result = after;
  for (auto& [kind, count] : result) count -= count_of(before, kind);
  return result;
}

std::vector<double> parse_delays(const std::string& text) {
  std::vector<double> delays;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) delays.push_back(std::stod(item));
  return delays;
}

int skip(const std::string& why) {
  std::printf("跳过 / skipped: %s\n", why.c_str());
  return 0;
}

struct Measure {
  double scan_s = 0;
  double floor_s = 0;
  RequestCounts scan_requests;
  bool same_json = true;
  bool failed = false;
};

// Scans and reads `folder` through fresh latency_fs mounts with `options`,
// `rounds` times each; `local_json` is the scan's output on the local disk.
Measure measure(const fs::path& folder, const SlowMountOptions& options, int rounds,
                const std::string& local_json) {
  Measure result;
  std::vector<double> scans;
  std::vector<double> floors;
  for (int round = 0; round < rounds; ++round) {
    {
      SlowMount mount(folder, options);
      if (!mount.available()) {
        result.failed = true;
        return result;
      }
      const RequestCounts before = mount.counts();
      const Clock::time_point start = Clock::now();
      const std::optional<std::string> json = dump(mount.root());
      scans.push_back(seconds_since(start));
      if (round == 0) result.scan_requests = difference(mount.counts(), before);
      if (!json) {
        result.failed = true;
        return result;
      }
      if (replace_all(*json, mount.root().string(), folder.string()) != local_json) {
        result.same_json = false;
      }
    }
    SlowMount mount(folder, options);
    if (!mount.available()) {
      result.failed = true;
      return result;
    }
    floors.push_back(read_floor(mount.root()));
  }
  result.scan_s = median(scans);
  result.floor_s = median(floors);
  return result;
}

struct Rescan {
  double find_s = 0;
  double rescan_s = 0;
  bool same_records = true;
  bool all_from_cache = true;
  bool failed = false;
};

// On one mount of `folder` with `options`: a first scan with an empty
// cache, then `rounds` times the bare walk and the rescan.
Rescan measure_rescan(const fs::path& folder, const SlowMountOptions& options, int rounds,
                      const std::string& local_json, const fs::path& cache) {
  Rescan result;
  fs::remove_all(cache);
  SlowMount mount(folder, options);
  if (!mount.available() || !dump_with_cache(mount.root())) {
    result.failed = true;
    return result;
  }
  std::vector<double> finds;
  std::vector<double> rescans;
  for (int round = 0; round < rounds; ++round) {
    Clock::time_point start = Clock::now();
    const std::optional<std::string> listed =
        run({"/usr/bin/find", mount.root().string(), "-type", "f"});
    finds.push_back(seconds_since(start));
    start = Clock::now();
    const std::optional<std::string> json = dump_with_cache(mount.root());
    rescans.push_back(seconds_since(start));
    if (!listed || !json) {
      result.failed = true;
      return result;
    }
    const std::string local = replace_all(*json, mount.root().string(), folder.string());
    result.same_records =
        result.same_records && without_counts(local) == without_counts(local_json);
    // Every file whose kind is read came from the cache: none was read.
    result.all_from_cache =
        result.all_from_cache && json->find("\"files_read\":0,") != std::string::npos;
  }
  result.find_s = median(finds);
  result.rescan_s = median(rescans);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder;
  int count = 2000;
  int rounds = 3;
  std::vector<double> delays = {0.2, 1, 5};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--files" && i + 1 < argc) {
      count = std::max(1, std::stoi(argv[++i]));
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::stoi(argv[++i]));
    } else if (arg == "--delays" && i + 1 < argc) {
      delays = parse_delays(argv[++i]);
    } else if (arg == "--quick") {
      count = 200;
      rounds = 1;
    } else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr,
                   "用法：bench_slow_share [文件夹] [--files N] [--rounds R] "
                   "[--delays 0.2,1,5] [--quick]\n");
      return 64;
    } else {
      folder = arg;
    }
  }

  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    return skip("此系统没有可用的 /dev/fuse / no usable /dev/fuse");
  }
  const fs::path latency_fs = quorvane::testing::latency_fs_program();
  if (latency_fs.empty() || access(latency_fs.c_str(), X_OK) != 0) {
    return skip("未构建 latency_fs（需要 libfuse3）/ latency_fs was not built (needs libfuse3)");
  }
  if (access(QUORVANE_DUMP_PROGRAM, X_OK) != 0 || access(QUORVANE_BENCH_SCAN_PROGRAM, X_OK) != 0) {
    return skip("找不到 quorvane_dump 或 bench_scan / quorvane_dump or bench_scan is missing");
  }

  bool generated = false;
  if (folder.empty()) {
    folder = fs::temp_directory_path() / ("quorvane-slow-share-" + std::to_string(getpid()));
    if (!run({QUORVANE_BENCH_SCAN_PROGRAM, "--files", std::to_string(count), "--generate",
              folder.string()})) {
      std::fprintf(stderr, "无法生成文件夹 / could not generate the folder\n");
      return 1;
    }
    generated = true;
  }
  folder = fs::canonical(folder);
  {
    SlowMount probe(folder, {});
    if (!probe.available()) return skip(probe.reason());
  }

  const int64_t files = count_files(folder);
  std::vector<double> local_times;
  std::string local_json;
  for (int round = 0; round < rounds; ++round) {
    const Clock::time_point start = Clock::now();
    const std::optional<std::string> json = dump(folder);
    local_times.push_back(seconds_since(start));
    if (!json) {
      std::fprintf(stderr, "quorvane_dump 失败 / quorvane_dump failed\n");
      return 1;
    }
    local_json = *json;
  }
  std::printf("folder: %s\nfiles: %lld, rounds: %d\n", folder.c_str(),
              static_cast<long long>(files), rounds);
  std::printf("local disk scan: %.2f s\n\n", median(local_times));
  std::printf("%-8s %-6s %9s %9s %8s %10s %7s %7s %9s %7s  %s\n", "delay", "cache", "scan s",
              "floor s", "ratio", "lookup+ga", "open", "read", "dir", "total", "same JSON");
  std::printf("%-8s %-6s %9s %9s %8s %10s %7s %7s %9s %7s\n", "(ms)", "(s)", "", "", "", "per file",
              "", "", "", "");
  bool all_same = true;
  for (const double delay : delays) {
    for (const double cache : {0.0, 1.0}) {
      SlowMountOptions options;
      options.delay_us = static_cast<int64_t>(delay * 1000);
      options.cache_seconds = cache;
      const Measure m = measure(folder, options, rounds, local_json);
      if (m.failed) {
        std::printf("%-8g %-6g failed: the mount or the scan on it did not work\n", delay, cache);
        all_same = false;
        continue;
      }
      const RequestCounts& r = m.scan_requests;
      int64_t total = 0;
      for (const auto& [kind, n] : r) total += kind == "forget" ? 0 : n;
      const double per = 1.0 / static_cast<double>(std::max<int64_t>(1, files));
      std::printf("%-8g %-6g %9.2f %9.2f %8.2f %10.2f %7.2f %7.2f %9.3f %7.2f  %s\n", delay, cache,
                  m.scan_s, m.floor_s, m.scan_s / m.floor_s,
                  (count_of(r, "lookup") + count_of(r, "getattr")) * per, count_of(r, "open") * per,
                  count_of(r, "read") * per,
                  (count_of(r, "opendir") + count_of(r, "readdir")) * per, total * per,
                  m.same_json ? "yes" : "NO");
      std::fflush(stdout);
      all_same = all_same && m.same_json;
    }
  }

  // The rescans keep their cache in a folder of their own, never the user's.
  const fs::path cache =
      fs::temp_directory_path() / ("quorvane-rescan-cache-" + std::to_string(getpid()));
  setenv("QUORVANE_CACHE_DIR", cache.c_str(), 1);
  std::printf("\n%-8s %-6s %9s %9s %8s  %s\n", "delay", "cache", "rescan s", "find s", "ratio",
              "same records, all from cache");
  for (const double delay : delays) {
    SlowMountOptions options;
    options.delay_us = static_cast<int64_t>(delay * 1000);
    const Rescan r = measure_rescan(folder, options, rounds, local_json, cache);
    if (r.failed) {
      std::printf("%-8g %-6g failed: the mount, the walk or the scan on it did not work\n", delay,
                  0.0);
      all_same = false;
      continue;
    }
    std::printf("%-8g %-6g %9.2f %9.2f %8.2f  %s, %s\n", delay, 0.0, r.rescan_s, r.find_s,
                r.rescan_s / r.find_s, r.same_records ? "yes" : "NO",
                r.all_from_cache ? "yes" : "NO");
    std::fflush(stdout);
    all_same = all_same && r.same_records;
  }
  fs::remove_all(cache);

  if (generated) fs::remove_all(folder);
  if (!all_same) {
    std::printf("\n扫描结果与本地磁盘不同 / the scan on the mount differs from the local one\n");
    return 1;
  }
  return 0;
}
