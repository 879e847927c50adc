// Benchmark of the folder walk: one folder listed at a time against several
// at once.
//
//   bench_walk [FOLDER] [--files N] [--folders M] [--rounds R]
//   bench_walk [--files N] [--folders M] --generate FOLDER   (only writes the tree)
//
// Without FOLDER, generates a tree of M folders (default 5,000), ten
// sub-folders to a folder, holding N small files (default 50,000) spread
// evenly, in a temporary folder. Then walks it R times (default 5) each way,
// alternately: with one listing in flight (one helper thread) and
// with the default pool, checks that both give the same result, and prints
// the median time of each and their ratio. Point FOLDER at a slow share (or
// a mount that adds latency to every call) to see what the pool is for.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quorvane/scanner/walk_folder.h"

namespace fs = std::filesystem;

namespace {

// Folder i's parent is folder (i - 1) / 10: a tree ten wide, as deep as
// the count asks.
void generate(const fs::path& root, int files, int folders) {
  std::vector<fs::path> paths{root};
  fs::create_directories(root);
  for (int i = 1; i < folders; ++i) {
    paths.push_back(paths[static_cast<size_t>((i - 1) / 10)] / ("文件夹" + std::to_string(i)));
    fs::create_directory(paths.back());
  }
  for (int i = 0; i < files; ++i) {
    const fs::path& folder = paths[static_cast<size_t>(i % folders)];
    std::ofstream(folder / ("资料" + std::to_string(i) + ".txt")) << "x";
  }
}

struct Timed {
  double seconds = 0;
  quorvane::scanner::WalkResult walk;
};

Timed timed_walk(const fs::path& root, size_t listings) {
  const auto start = std::chrono::steady_clock::now();
  Timed timed;
  quorvane::scanner::WalkOptions options;
  options.listings = listings;
  timed.walk = quorvane::scanner::walk_folder(root, options);
  timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return timed;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool same(const quorvane::scanner::WalkResult& a, const quorvane::scanner::WalkResult& b) {
  return a.files == b.files && a.skipped == b.skipped && a.access_errors == b.access_errors &&
         a.listed.size() == b.listed.size();
}

}  // namespace

int main(int argc, char** argv) {
  int files = 50000;
  int folders = 5000;
  int rounds = 5;
  fs::path folder;
  fs::path generate_only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--files" && i + 1 < argc) {
      files = std::atoi(argv[++i]);
    } else if (arg == "--folders" && i + 1 < argc) {
      folders = std::atoi(argv[++i]);
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (arg == "--generate" && i + 1 < argc) {
      generate_only = argv[++i];
    } else {
      folder = arg;
    }
  }
  if (files < 0 || folders < 1 || rounds < 1) {
    std::fprintf(stderr, "bench_walk: --files >= 0, --folders >= 1, --rounds >= 1\n");
    return 2;
  }
  if (!generate_only.empty()) {
    generate(generate_only, files, folders);
    return 0;
  }
  fs::path temporary;
  if (folder.empty()) {
    temporary = fs::temp_directory_path() / ("bench-walk-" + std::to_string(::getpid()));
    generate(temporary, files, folders);
    folder = temporary;
  }
  // One walk each way first, so both find the same caches.
  const Timed serial_first = timed_walk(folder, 1);
  const Timed pooled_first = timed_walk(folder, quorvane::scanner::kListingsInFlight);
  if (!same(serial_first.walk, pooled_first.walk)) {
    std::fprintf(stderr, "bench_walk: the two walks differ\n");
    return 1;
  }
  std::printf("folder: %s\nfiles kept: %zu, skipped: %lld, access errors: %zu\n",
              folder.string().c_str(), serial_first.walk.files.size(),
              static_cast<long long>(serial_first.walk.skipped),
              serial_first.walk.access_errors.size());
  std::printf("first walks: one at a time %.3f s, %zu at once %.3f s\n", serial_first.seconds,
              quorvane::scanner::kListingsInFlight, pooled_first.seconds);
  std::vector<double> serial;
  std::vector<double> pooled;
  for (int round = 0; round < rounds; ++round) {
    serial.push_back(timed_walk(folder, 1).seconds);
    pooled.push_back(timed_walk(folder, quorvane::scanner::kListingsInFlight).seconds);
  }
  const double s = median(serial);
  const double p = median(pooled);
  std::printf(
      "median of %d: one at a time %.3f s (%.0f files/s), %zu at once %.3f s (%.0f files/s), "
      "%.2fx\n",
      rounds, s, static_cast<double>(serial_first.walk.files.size()) / s,
      quorvane::scanner::kListingsInFlight, p,
      static_cast<double>(serial_first.walk.files.size()) / p, s / p);
  if (!temporary.empty()) fs::remove_all(temporary);
  return 0;
}
