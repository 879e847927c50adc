#include "quorvane/scanner/walk_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/platform/platform.h"
#include "quorvane/platform/stuck_calls.h"
#include "quorvane/scanner/classify.h"
#include "tests/support/slow_mount.h"
#include "tests/support/system_features.h"
#include "tests/support/temp_dir.h"
#include "tests/support/watchdog.h"

#ifndef _WIN32
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvane::scanner {
namespace {

namespace fs = std::filesystem;
using testing::run_with_watchdog;
using testing::SlowMount;
using testing::SlowMountOptions;
using testing::TempDir;

constexpr std::chrono::seconds kLimit{120};

// The message of the access error of a folder whose listing was given up on.
std::string timeout_message(const fs::path& folder) {
  try {
    std::rethrow_exception(platform::timeout_error(folder));
  } catch (const std::exception& error) {
    return error.what();
  }
}

// The walk as one loop over one folder at a time, as it was before folders
// were listed concurrently: the result the concurrent walk must equal. On
// Windows it also reads each kept file's status, which the concurrent walk
// must have taken from the listing. Folders named in `blocked` are not
// listed: they get the error of a listing given up on.
WalkResult serial_walk(const fs::path& root, const std::set<fs::path>& blocked = {}) {
  WalkResult result;
  std::vector<fs::path> pending{root};
  while (!pending.empty()) {
    const fs::path folder = pending.back();
    pending.pop_back();
    if (blocked.count(folder.filename()) != 0) {
      result.access_errors.push_back(timeout_message(folder));
      continue;
    }
    std::vector<platform::DirectoryEntry> entries;
    try {
      entries = platform::list_directory(folder);
    } catch (const OSError& error) {
      result.access_errors.push_back(error.what());
      continue;
    }
    std::vector<fs::path> descend;
    for (const auto& entry : entries) {
      if (!entry.is_directory) continue;
      if (entry.is_link || should_ignore(entry.path)) {
        ++result.skipped;
      } else {
        descend.push_back(entry.path);
      }
    }
    for (const auto& entry : entries) {
      if (entry.is_directory || entry.is_link) continue;
      if (should_ignore(entry.path)) {
        ++result.skipped;
      } else {
        result.files.push_back(entry.path.native());
#ifdef _WIN32
        result.listed.push_back(platform::file_status(entry.path));
#endif
      }
    }
    for (auto it = descend.rbegin(); it != descend.rend(); ++it) pending.push_back(*it);
  }
  return result;
}

using StatusFields = std::tuple<int64_t, int64_t, int32_t, uint32_t, bool>;

std::vector<std::optional<StatusFields>> fields(const WalkResult& walk) {
  std::vector<std::optional<StatusFields>> out;
  for (const auto& status : walk.listed) {
    if (status) {
      out.emplace_back(StatusFields{status->size, status->modified_seconds,
                                    status->modified_nanoseconds, status->attributes,
                                    status->is_directory});
    } else {
      out.emplace_back();
    }
  }
  return out;
}

void expect_same_walk(const WalkResult& actual, const WalkResult& expected,
                      const std::string& label) {
  EXPECT_EQ(actual.files, expected.files) << label;
  EXPECT_EQ(actual.skipped, expected.skipped) << label;
  EXPECT_EQ(actual.access_errors, expected.access_errors) << label;
  EXPECT_EQ(fields(actual), fields(expected)) << label;
}

// A starter that lets `allowed` threads start and then refuses, as a system
// out of threads does.
platform::ThreadStarter limited_starter(int allowed) {
  return [allowed](std::function<void()> work) mutable {
    if (allowed-- <= 0)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(work));
  };
}

// Walks `root` with every pool shape worth telling apart and compares each
// result with the serial walk's.
void expect_walks_equal_serial(const fs::path& root, const std::string& label) {
  const WalkResult expected = serial_walk(root);
  struct Shape {
    const char* name;
    size_t listings;
    platform::ThreadStarter starter;
  } shapes[] = {
      {"one helper", 1, platform::start_thread},
      {"two helpers", 2, platform::start_thread},
      {"default pool", kListingsInFlight, platform::start_thread},
      {"every thread refused", kListingsInFlight, limited_starter(0)},
      {"two threads, then refused", kListingsInFlight, limited_starter(2)},
  };
  for (const Shape& shape : shapes) {
    WalkOptions options;
    options.listings = shape.listings;
    options.starter = shape.starter;
    expect_same_walk(walk_folder(root, options), expected, label + ", " + shape.name);
  }
}

#ifndef _WIN32
bool privileged() { return ::geteuid() == 0; }

// Under `folder`, a chain of folders with long names that runs past the
// longest path the system accepts in one call, with a file at every level:
// the walk reaches the folders past the limit by opening them step by step.
void make_too_long_chain(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string name(200, 'n');
  for (size_t length = folder.native().size(); length <= PATH_MAX + name.size();
       length += name.size() + 1) {
    const int file = ::openat(fd, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  ::close(fd);
}
#endif

// Removes what std::filesystem cannot: folders whose paths are too long.
void remove_tree(const fs::path& path) {
#ifdef _WIN32
  std::error_code ec;
  fs::remove_all(path, ec);
#else
  ASSERT_EQ(std::system(("rm -rf '" + path.string() + "'").c_str()), 0);
#endif
}

// A random folder tree under `root`, the same for the same seed: plain,
// Chinese, upper-case and ignored names, ignored folders, links to folders
// (ancestors too, so following them would loop), links to files, broken
// links and links to themselves; on POSIX also names that are not valid
// UTF-8 and folders whose listing fails.
class RandomTree {
 public:
  RandomTree(const fs::path& root, unsigned seed) : root_(root), rng_(seed) {
    fill(root, 0, true);
    add_links();
    add_unlistable_folders();
  }
  ~RandomTree() {
    std::error_code ec;
    for (const fs::path& folder : locked_) {
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    }
    for (const fs::path& chain : chains_) remove_tree(chain);
  }
  RandomTree(const RandomTree&) = delete;
  RandomTree& operator=(const RandomTree&) = delete;

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

  // A name from `pool` not yet used in `folder`.
  fs::path fresh_name(const fs::path& folder, const std::vector<std::string>& pool) {
    std::string name = pool[pick(pool.size())];
    for (int n = 2; fs::exists(fs::symlink_status(folder / platform::utf8_to_path(name))); ++n) {
      name = pool[pick(pool.size())] + std::to_string(n);
    }
    return folder / platform::utf8_to_path(name);
  }

  // `reached`: the walk enters `folder`, as no folder on its way is ignored.
  void fill(const fs::path& folder, int depth, bool reached) {
    folders_.push_back(folder);
    if (reached) reached_.push_back(folder);
    static const std::vector<std::string> kFileNames = {
        "a.txt",       "报告.docx", "合同.PDF",    "Makefile",    "数据.csv",         "Thumbs.db",
        "desktop.ini", ".DS_Store", ".hidden.txt", "~$草稿.docx", ".~lock.表格.ods#", "README",
        "说明 2024.md"};
    static const std::vector<std::string> kFolderNames = {"文件夹",
                                                          "Sub",
                                                          "z",
                                                          "附件",
                                                          ".git",
                                                          "$RECYCLE.BIN",
                                                          "System Volume Information",
                                                          "__pycache__",
                                                          "thumbs.db",
                                                          "项目 2024"};
    const size_t files = pick(6);
    for (size_t i = 0; i < files; ++i) {
      const fs::path file = fresh_name(folder, kFileNames);
      std::ofstream(file) << "x";
      files_.push_back(file);
    }
#ifndef _WIN32
    if (pick(4) == 0) {
      const fs::path odd = folder / ("bad\xff\xfe" + std::to_string(files));
      std::ofstream(odd) << "x";
      files_.push_back(odd);
    }
#endif
    const size_t subfolders = depth < 4 ? pick(4) : 0;
    for (size_t i = 0; i < subfolders; ++i) {
      fs::path sub = fresh_name(folder, kFolderNames);
#ifndef _WIN32
      if (pick(6) == 0) sub = folder / ("目录\xff" + std::to_string(i));
#endif
      fs::create_directory(sub);
      fill(sub, depth + 1, reached && !should_ignore(sub));
    }
  }

  void add_links() {
    for (size_t i = pick(8); i > 0; --i) {
      const fs::path folder = folders_[pick(folders_.size())];
      const fs::path link = folder / ("link" + std::to_string(i));
      std::error_code ec;
      switch (pick(4)) {
        case 0:  // to a folder, maybe one above it
          fs::create_directory_symlink(folders_[pick(folders_.size())], link, ec);
          break;
        case 1:
          if (!files_.empty()) fs::create_symlink(files_[pick(files_.size())], link, ec);
          break;
        case 2:
          fs::create_symlink(folder / "nothing here", link, ec);
          break;
        default:
          fs::create_symlink(link, link, ec);
          break;
      }
    }
  }

  // Folders whose listing fails: past the longest path (POSIX), and, when
  // permissions hold for this user, folders it may not read.
  void add_unlistable_folders() {
#ifndef _WIN32
    for (size_t i = 1 + pick(2); i > 0; --i) {
      const fs::path chain = fresh_name(reached_[pick(reached_.size())], {"长链"});
      fs::create_directory(chain);
      make_too_long_chain(chain);
      chains_.push_back(chain);
    }
    if (privileged()) return;
    for (size_t i = pick(3); i > 0; --i) {
      const fs::path folder = reached_[pick(reached_.size())];
      if (folder == root_) continue;
      fs::permissions(folder, fs::perms::none);
      locked_.push_back(folder);
    }
#endif
  }

  fs::path root_;
  std::mt19937 rng_;
  std::vector<fs::path> folders_;
  std::vector<fs::path> reached_;
  std::vector<fs::path> files_;
  std::vector<fs::path> locked_;
  std::vector<fs::path> chains_;
};

TEST(WalkFolder, EqualsTheSerialWalkOnRandomTrees) {
  int64_t files = 0;
  int64_t skipped = 0;
  size_t errors = 0;
#ifdef _WIN32
  // Names that differ only in case are one name there, so each tree keeps
  // fewer files: more trees make up the count.
  constexpr unsigned kTrees = 24;
#else
  constexpr unsigned kTrees = 12;
#endif
  for (unsigned seed = 1; seed <= kTrees; ++seed) {
    TempDir dir;
    const RandomTree tree(dir.path(), seed);
    expect_walks_equal_serial(dir.path(), "seed " + std::to_string(seed));
    const WalkResult walk = serial_walk(dir.path());
    files += static_cast<int64_t>(walk.files.size());
    skipped += walk.skipped;
    errors += walk.access_errors.size();
  }
  // The comparison is only worth something if, between them, the trees
  // hold kept files, skipped entries and (where the test cannot read past
  // a folder's permissions) folders whose listing fails.
  EXPECT_GT(files, 100);
  EXPECT_GT(skipped, 20);
#ifndef _WIN32
  if (!privileged()) {
    EXPECT_GT(errors, 0u);
  }
#endif
}

TEST(WalkFolder, ListedStatusOnlyWhereTheListingGivesIt) {
  TempDir dir;
  // The walk names files with the system's separator.
  const fs::path file = dir.write("子/a.txt", "12345").make_preferred();
  const WalkResult walk = walk_folder(dir.path());
  ASSERT_EQ(walk.files, std::vector<fs::path::string_type>{file.native()});
  const std::optional<platform::FileStatus> listed = walk.listed_status(0);
#ifdef _WIN32
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->size, 5);
  EXPECT_EQ(listed->modified_seconds, platform::file_status(file).modified_seconds);
#else
  EXPECT_TRUE(walk.listed.empty());
  EXPECT_FALSE(listed.has_value());
#endif
}

TEST(WalkFolder, UnlistableRootGivesItsErrorAlone) {
  TempDir dir;
  const WalkResult walk = walk_folder(dir.path() / "missing");
  EXPECT_TRUE(walk.files.empty());
  EXPECT_EQ(walk.skipped, 0);
  ASSERT_EQ(walk.access_errors.size(), 1u);
  expect_walks_equal_serial(dir.path() / "missing", "missing root");
}

TEST(WalkFolder, WideTreeEqualsTheSerialWalk) {
  // More sibling folders than listings in flight, each with files and a
  // sub-folder, so helpers run far ahead of the caller.
  TempDir dir;
  for (int i = 0; i < 200; ++i) {
    const std::string folder = "宽" + std::to_string(i);
    dir.write(folder + "/f.txt", "x");
    dir.write(folder + "/内/g.txt", "x");
    if (i % 17 == 0) dir.write(folder + "/.git/h", "x");
  }
  expect_walks_equal_serial(dir.path(), "wide tree");
}

TEST(WalkFolder, DeepTreeEqualsTheSerialWalk) {
  if (testing::under_wine()) {
    GTEST_SKIP()
        << "跳过：Wine 下建立并遍历 2,200 层文件夹在 15 分钟内不能结束，只能在 Windows 上验证";
  }
  TempDir dir;
  // 2,200 levels with files along the way and a side folder now and then:
  // the deepest some 150 levels past the longest path a single call takes,
  // walked by opening them step by step. Built one step at a time from the
  // current folder.
  const fs::path start = fs::current_path();
  fs::current_path(dir.path());
  for (int i = 0; i < 2200; ++i) {
    if (i % 100 == 0) std::ofstream("f" + std::to_string(i) + ".txt") << "x";
    if (i % 250 == 0) {
      fs::create_directory("side");
      std::ofstream("side/s.txt") << "x";
    }
    fs::create_directory("d");
    fs::current_path("d");
  }
  fs::current_path(start);
  const WalkResult walk = walk_folder(dir.path());
  EXPECT_EQ(walk.files.size(), 22u + 9u);  // every file on the way and in the side folders
  EXPECT_TRUE(walk.access_errors.empty());
  expect_walks_equal_serial(dir.path(), "deep tree");
  remove_tree(dir.path() / "d");
}

// Waits until every thread counted in `stuck` has come back from its call.
void await_returned(const platform::StuckCalls& stuck) {
  while (stuck.count() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Folders on a share that never answer their listing cost themselves alone:
// each gets the timed-out error where the walk meets it, every other folder
// gives what the serial walk gives, and the thread waiting in each is left
// behind, counted, and reports back once its call returns.
TEST(WalkFolder, FolderThatNeverAnswersCostsOnlyItself) {
  TempDir source;
  source.write("a.txt", "x");
  source.write("甲/b.txt", "x");
  source.write("甲/乙/c.txt", "x");
  source.write("甲/乙/卡住/d.txt", "x");
  source.write("甲/乙/卡住/更深/e.txt", "x");
  source.write("甲/乙/f.txt", "x");
  source.write("甲/乙/后/g.txt", "x");
  source.write("甲/丙/h.txt", "x");
  source.write("甲/丙/.git/i.txt", "x");
  for (int i = 0; i < 24; ++i) source.write("宽/" + std::to_string(i) + "/j.txt", "x");
  source.write("丁/k.txt", "x");
  source.write("卡住/l.txt", "x");
  SlowMountOptions mount_options;
  mount_options.blocked = {"卡住"};
  auto mount = std::make_unique<SlowMount>(source.path(), mount_options);
  if (!mount->available()) GTEST_SKIP() << mount->reason();
  const std::set<fs::path> blocked{fs::path("卡住")};
  struct Case {
    const char* name;
    fs::path root;
    size_t listings;
  } cases[] = {
      {"blocked folders inside, one helper", mount->root(), 1},
      {"blocked folders inside, default pool", mount->root(), kListingsInFlight},
      {"blocked root", mount->root() / "卡住", kListingsInFlight},
  };
  std::vector<platform::StuckCalls> counts;
  run_with_watchdog(kLimit, [&] {
    for (const Case& c : cases) {
      WalkOptions options;
      options.listings = c.listings;
      // Long enough that no listing that answers runs out of time on a
      // busy machine.
      options.listing_timeout = std::chrono::seconds(2);
      const WalkResult walk = walk_folder(c.root, options);
      const WalkResult expected = serial_walk(c.root, blocked);
      expect_same_walk(walk, expected, c.name);
      EXPECT_EQ(options.stuck_calls.count(), expected.access_errors.size()) << c.name;
      counts.push_back(options.stuck_calls);
    }
    EXPECT_EQ(serial_walk(mount->root(), blocked).access_errors.size(), 2u);
    // Taking the share down ends the calls left waiting.
    mount.reset();
    for (const platform::StuckCalls& stuck : counts) await_returned(stuck);
  });
}

// When more folders never answer than threads may be left waiting, the walk
// stops listing: it returns with the storage taken to be gone, the number of
// threads left behind bounded, and a timed-out error for each folder it did
// not list, all in walk order.
TEST(WalkFolder, StopsListingOnceTheStorageIsGone) {
  TempDir source;
  constexpr int kBlocked = 3 * static_cast<int>(platform::kMaxStuckCalls);
  for (int i = 0; i < kBlocked; ++i) {
    source.write("p" + std::to_string(i) + "/f.txt", "x");
    source.write("p" + std::to_string(i) + "/卡住/g.txt", "x");
  }
  SlowMountOptions mount_options;
  mount_options.blocked = {"卡住"};
  auto mount = std::make_unique<SlowMount>(source.path(), mount_options);
  if (!mount->available()) GTEST_SKIP() << mount->reason();
  WalkOptions options;
  options.listing_timeout = std::chrono::milliseconds(500);
  run_with_watchdog(kLimit, [&] {
    const WalkResult walk = walk_folder(mount->root(), options);
    EXPECT_TRUE(options.stuck_calls.storage_gone());
    EXPECT_LE(options.stuck_calls.count(), platform::kMaxStuckCalls + kListingsInFlight);

    // The folders listed give what the serial walk gives, in its order;
    // every other folder gives its timed-out error alone.
    const WalkResult full = serial_walk(mount->root(), {fs::path("卡住")});
    std::set<std::string> timeouts;
    for (const fs::path& folder : fs::directory_iterator(source.path())) {
      const fs::path mounted = mount->root() / folder.filename();
      timeouts.insert(timeout_message(mounted));
      timeouts.insert(timeout_message(mounted / "卡住"));
    }
    for (const std::string& error : walk.access_errors) {
      EXPECT_EQ(timeouts.count(error), 1u) << error;
    }
    EXPECT_LT(walk.files.size(), full.files.size());
    EXPECT_TRUE(std::includes(full.files.begin(), full.files.end(), walk.files.begin(),
                              walk.files.end(),
                              [&full](const auto& a, const auto& b) {
                                return std::find(full.files.begin(), full.files.end(), a) <
                                       std::find(full.files.begin(), full.files.end(), b);
                              }))
        << "the files are not those of the serial walk in its order";
    EXPECT_GE(walk.access_errors.size(), platform::kMaxStuckCalls);

    mount.reset();
    await_returned(options.stuck_calls);
  });
}

// A walk handed storage already taken to be gone lists nothing: the root
// gets the timed-out error, without a call.
TEST(WalkFolder, StorageAlreadyGoneListsNothing) {
  TempDir dir;
  dir.write("a.txt", "x");
  WalkOptions options;
  std::vector<std::function<void()>> left;
  while (!options.stuck_calls.storage_gone()) left.push_back(options.stuck_calls.leave());
  const WalkResult walk = walk_folder(dir.path(), options);
  EXPECT_TRUE(walk.files.empty());
  EXPECT_EQ(walk.access_errors, std::vector<std::string>{timeout_message(dir.path())});
  for (const auto& returned : left) returned();
}

}  // namespace
}  // namespace quorvane::scanner
