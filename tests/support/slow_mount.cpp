/*
 * Runs the latency_fs program as a child process that mounts a source folder under a temporary
 * work folder, and reads back the request counts it writes. On Linux, start prepares the folder,
 * spawns the child and polls until the mount appears; stop undoes this and also serves the
 * destructor and the timeout in start. pid_ tells the methods whether there is a child to signal,
 * and connection_ lets stop abort requests that hang. When no mount can be made, reason_ holds the
 * text saying why. Other systems get stubs that just set that reason.
 */
#include "tests/support/slow_mount.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#ifdef __linux__
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace quorvane::testing {

// Reads pairs of name and number until one fails to parse. A file that cannot be opened gives an
// empty map, and a repeated name keeps its last count.
RequestCounts read_request_counts(const fs::path& file) {
  RequestCounts counts;
  std::ifstream in(file);
  std::string name;
  int64_t count = 0;
  while (in >> name >> count) counts[name] = count;
  return counts;
}

// A kind that was not recorded counts as 0, so callers need not tell the two apart.
int64_t count_of(const RequestCounts& counts, const std::string& kind) {
  const auto found = counts.find(kind);
  return found == counts.end() ? 0 : found->second;
}

// The path is fixed at build time; an empty one makes start give up with a reason.
fs::path latency_fs_program() {
#ifdef QUORVANE_LATENCY_FS
  return QUORVANE_LATENCY_FS;
#else
  return {};
#endif
}

SlowMount::SlowMount(const fs::path& source, const SlowMountOptions& options) {
  start(source, options);
}

SlowMount::~SlowMount() { stop(); }

#ifdef __linux__

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// Waits at most `limit` for child `pid` to end; true once it is reaped.
bool reap_within(pid_t pid, Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // An error other than an interruption, such as there being no such child, also counts as
    // ended, since waiting longer could not change it.
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// Ends child `pid`: SIGTERM, then SIGKILL if it is still there after
// `grace`; always reaps it.
void end_process(pid_t pid, Clock::duration grace) {
  kill(pid, SIGTERM);
  if (reap_within(pid, grace)) return;
  kill(pid, SIGKILL);
  int status = 0;
  // SIGKILL cannot be caught, so this wait has no limit; it is repeated only when a signal
  // interrupts it.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Runs `argv` with its output discarded, for at most `limit`.
void run_briefly(const std::vector<std::string>& argv, Clock::duration limit) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow from argv, which must outlive the spawn call; the null entry added below
  // ends the list.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    // A program that fails to start is ignored, and one that overruns the limit is ended with a
    // second's grace.
    if (!reap_within(pid, limit)) end_process(pid, std::chrono::seconds(1));
  }
  posix_spawn_file_actions_destroy(&actions);
}

// The FUSE connection number of the latency_fs mount on `mountpoint`, from
// the device in /proc/self/mountinfo (the kernel's encoding of it: major in
// the bits above 20); empty while it is not mounted.
std::string connection_of(const fs::path& mountpoint) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    fields >> id >> parent >> device >> root >> point;
    // The fifth field is the mount point and is compared as text, so the caller must pass a path
    // with symbolic links resolved.
    if (point != mountpoint.string()) continue;
    if (line.find(" - fuse.latency_fs ") == std::string::npos) continue;
    const size_t colon = device.find(':');
    if (colon == std::string::npos) continue;
    const unsigned long major = std::stoul(device.substr(0, colon));
    const unsigned long minor = std::stoul(device.substr(colon + 1));
    // For example, device "0:52" gives "52", and "1:3" gives 1048576 + 3, "1048579".
    return std::to_string((major << 20) | minor);
  }
  return {};
}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void SlowMount::start(const fs::path& source, const SlowMountOptions& options) {
  const fs::path program = latency_fs_program();
  if (program.empty()) {
    reason_ = "跳过：未构建 latency_fs（需要 libfuse3 开发包）";
    return;
  }
  if (access(program.c_str(), X_OK) != 0) {
    reason_ = "跳过：找不到 latency_fs 程序：" + program.string();
    return;
  }
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    reason_ = "跳过：此系统没有可用的 /dev/fuse，无法模拟慢速共享";
    return;
  }
  std::string pattern = (fs::temp_directory_path() / "quorvane-slow-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    reason_ = "跳过：无法创建临时文件夹";
    return;
  }
  std::error_code error;
  // The mount table lists resolved paths; with a symbolic link left in root_, connection_of would
  // not find the mount and start would time out.
  work_ = fs::canonical(pattern, error);
  if (error) work_ = pattern;
  root_ = work_ / "mnt";
  counts_file_ = work_ / "counts";
  log_file_ = work_ / "log";
  fs::create_directory(root_, error);

  std::vector<std::string> argv = {program.string(),
                                   fs::absolute(source).string(),
                                   root_.string(),
                                   "--delay-us",
                                   std::to_string(options.delay_us),
                                   "--cache-seconds",
                                   std::to_string(options.cache_seconds),
                                   "--counts",
                                   counts_file_.string()};
  for (const std::string& name : options.blocked) {
    argv.push_back("--block");
    argv.push_back(name);
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // Runs after descriptor 1 is opened on the log, so error output lands there too and can be
  // quoted if mounting fails.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    reason_ = "跳过：无法启动 latency_fs";
    return;
  }
  // From here on stop has a child to end, which the timeout below relies on.
  pid_ = pid;

  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    // A running child does not mean a usable mount, so readiness is judged by the mount table.
    connection_ = connection_of(root_);
    if (!connection_.empty()) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped and its number may be reused, so stop must not signal it.
      pid_ = -1;
      reason_ = "跳过：无法挂载慢速共享（latency_fs）：" + read_text(log_file_);
      return;
    }
    if (Clock::now() >= deadline) {
      stop();
      reason_ = "跳过：慢速共享 10 秒内未能挂载";
      return;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

// The order matters: abort, unmount, end the child, then delete. Deleting the work folder while
// root_ is still mounted would reach into the mounted tree. A second call finds pid_ at -1 and
// just tries the removal again, with errors ignored.
void SlowMount::stop() {
  if (pid_ > 0) {
    // Aborting the connection fails every request still waiting, blocked
    // ones included, so nothing below waits on the file system. Where the
    // FUSE control folder is not mounted, ending the program does the same.
    if (!connection_.empty()) {
      std::ofstream("/sys/fs/fuse/connections/" + connection_ + "/abort") << "1";
    }
    // A direct unmount needs privileges, so an ordinary user falls back to the FUSE helper, also
    // detaching lazily.
    if (umount2(root_.c_str(), MNT_DETACH) != 0) {
      run_briefly({"fusermount3", "-u", "-z", root_.string()}, std::chrono::seconds(5));
    }
    end_process(pid_, std::chrono::seconds(5));
    pid_ = -1;
  }
  if (!work_.empty()) {
    std::error_code error;
    fs::remove_all(work_, error);
  }
}

// Removes the old counts file before sending the signal, so a file found afterwards is a new
// answer. If none appears within 5 seconds, the read yields an empty map, the same as when no
// child is running.
RequestCounts SlowMount::counts() const {
  if (pid_ <= 0) return {};
  std::error_code error;
  fs::remove(counts_file_, error);
  kill(pid_, SIGUSR1);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!fs::exists(counts_file_, error) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return read_request_counts(counts_file_);
}

#else  // not Linux

void SlowMount::start(const fs::path&, const SlowMountOptions&) {
  reason_ = "跳过：慢速共享模拟只在 Linux 上可用";
}

void SlowMount::stop() {}

RequestCounts SlowMount::counts() const { return {}; }

#endif

}  // namespace quorvane::testing
