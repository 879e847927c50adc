// Starting the system's opener: one argument, no shell, no waiting, and no
// zombie process left behind once the opener has ended.

#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quorvane/platform/platform.h"
#include "tests/support/temp_dir.h"

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_all;
using testing::TempDir;

#if defined(__APPLE__)
constexpr const char* kOpener = "open";
#else
constexpr const char* kOpener = "xdg-open";
#endif

std::string path_variable() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? path : "";
}

// Puts a stand-in opener first on PATH for the life of the object. It writes
// its process id and its arguments, one per line, to `record`, then ends.
// Where /proc is mounted it first writes to process_record(record) its SigIgn
// and SigBlk status lines and one "number target" line per open descriptor,
// read with shell built-ins only, so that no child of the shell is measured
// instead of the shell.
class RecordingOpener {
 public:
  RecordingOpener(const TempDir& dir, const fs::path& record) : previous_(path_variable()) {
    const fs::path bin = dir.mkdir("bin");
    const std::string process = process_record(record).string();
    const fs::path script =
        dir.write("bin/" + std::string(kOpener),
                  "#!/bin/sh\n"
                  "if [ -r /proc/$$/status ]; then\n"
                  "  {\n"
                  "    while read -r line; do\n"
                  "      case $line in SigIgn:*|SigBlk:*) printf '%s\\n' \"$line\";; esac\n"
                  "    done < /proc/$$/status\n"
                  "    for f in /proc/$$/fd/*; do printf '%s %s\\n' \"${f##*/}\" \"$(readlink "
                  "\"$f\")\"; done\n"
                  "  } > \"" +
                      process + "\"\n" +
                      "fi\n"
                      "{ echo \"$$\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" +
                      record.string() +
                      ".part\"\n"
                      "mv \"" +
                      record.string() + ".part\" \"" + record.string() + "\"\n");
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", (bin.string() + ":" + previous_).c_str(), 1);
  }
  ~RecordingOpener() { ::setenv("PATH", previous_.c_str(), 1); }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  // Where the opener writing `record` writes its signal and descriptor lines;
  // complete once `record` exists.
  static fs::path process_record(const fs::path& record) {
    return fs::path(record.string() + ".process");
  }

 private:
  std::string previous_;
};

// Waits up to ten seconds for `done`; true when it became true.
template <typename Predicate>
bool wait_for(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(OpenWithDefaultApplication, PassesThePathAsOneArgumentAndReapsTheOpener) {
  TempDir dir;
  const fs::path record = dir.path() / "record.txt";
  RecordingOpener opener(dir, record);
  const fs::path target = dir.path() / "a b$(touch pwned);'\"x\n.html";

  ASSERT_TRUE(open_with_default_application(target));

  ASSERT_TRUE(wait_for([&] { return fs::exists(record); })) << "the opener did not run";
  const std::string lines = read_all(record);
  const size_t first_line_end = lines.find('\n');
  const std::string pid = lines.substr(0, first_line_end);
  EXPECT_EQ(lines.substr(first_line_end + 1), target.string() + "\n");
  EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
  // An ended but unreaped child keeps its /proc entry as a zombie.
  EXPECT_TRUE(wait_for([&] { return !fs::exists("/proc/" + pid); }) || !fs::exists("/proc/self"))
      << "opener " << pid << " was not reaped";
}

TEST(OpenWithDefaultApplication, MissingOpenerIsReportedAsFalse) {
  const std::string previous = path_variable();
  TempDir dir;
  ::setenv("PATH", dir.path().c_str(), 1);
  const bool started = open_with_default_application(dir.path() / "x.html");
  ::setenv("PATH", previous.c_str(), 1);
  EXPECT_FALSE(started);
}

#ifdef __linux__

// For its life, the process and the calling thread are as in a running
// scanner: SIGPIPE ignored (as once reader processes were started), SIGUSR1
// blocked on this thread, and `file` open without close-on-exec, as a
// library may leave a descriptor. All three are undone at the end.
class ScannerLikeProcessState {
 public:
  explicit ScannerLikeProcessState(const fs::path& file) {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous_pipe_action_);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previous_mask_);
    descriptor_ = ::open(file.c_str(), O_RDONLY);
  }
  ~ScannerLikeProcessState() {
    if (descriptor_ >= 0) ::close(descriptor_);
    ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    ::sigaction(SIGPIPE, &previous_pipe_action_, nullptr);
  }
  ScannerLikeProcessState(const ScannerLikeProcessState&) = delete;
  ScannerLikeProcessState& operator=(const ScannerLikeProcessState&) = delete;

  int descriptor() const { return descriptor_; }

 private:
  struct sigaction previous_pipe_action_ = {};
  sigset_t previous_mask_ = {};
  int descriptor_ = -1;
};

// The signal sets and open descriptors the stand-in opener wrote about itself.
struct OpenerProcess {
  uint64_t ignored = ~uint64_t{0};
  uint64_t blocked = ~uint64_t{0};
  std::vector<std::pair<int, fs::path>> descriptors;  // number and what it refers to
};

OpenerProcess read_opener_process(const fs::path& file) {
  OpenerProcess process;
  std::istringstream lines(read_all(file));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("SigIgn:", 0) == 0) {
      process.ignored = std::stoull(line.substr(7), nullptr, 16);
    } else if (line.rfind("SigBlk:", 0) == 0) {
      process.blocked = std::stoull(line.substr(7), nullptr, 16);
    } else if (const size_t space = line.find(' '); space != std::string::npos) {
      process.descriptors.emplace_back(std::stoi(line.substr(0, space)), line.substr(space + 1));
    }
  }
  return process;
}

TEST(OpenWithDefaultApplication, OpenerGetsDefaultSignalsAndOnlyTheStandardDescriptors) {
  TempDir dir;
  const fs::path record = dir.path() / "record.txt";
  RecordingOpener opener(dir, record);
  const fs::path leaked_file = fs::canonical(dir.write("leaked.txt", ""));
  int leaked = -1;
  bool started = false;
  {
    ScannerLikeProcessState state(leaked_file);
    leaked = state.descriptor();
    started = open_with_default_application(dir.path() / "x.html");
  }
  ASSERT_GE(leaked, 3);
  ASSERT_TRUE(started);

  ASSERT_TRUE(wait_for([&] { return fs::exists(record); })) << "the opener did not run";
  const OpenerProcess process = read_opener_process(RecordingOpener::process_record(record));
  // Bit n-1 stands for signal n.
  EXPECT_EQ(process.ignored & (uint64_t{1} << (SIGPIPE - 1)), 0u)
      << "SIGPIPE stays ignored in the opener and what it starts";
  EXPECT_EQ(process.blocked, 0u) << std::hex << "blocked signals: " << process.blocked;
  ASSERT_FALSE(process.descriptors.empty()) << "the opener listed no descriptors";
  for (const auto& [number, target] : process.descriptors) {
    EXPECT_NE(target, leaked_file)
        << "descriptor " << number << " (" << leaked << " in the caller) reached the opener";
  }
}

#endif  // __linux__

}  // namespace
}  // namespace quorvane::platform

#endif  // _WIN32
