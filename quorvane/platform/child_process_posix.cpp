// POSIX implementation of ChildProcess: posix_spawn, which on Linux starts
// the child without copying this process's memory, with every signal at its
// default and an empty signal mask. The limits that cannot be set through
// posix_spawn (the memory cap, ending with the starting thread) travel in
// an environment variable that the child reads and applies itself (see
// settle_child_process). Files are passed through a datagram socket the
// child inherits as descriptor 3: each datagram carries one descriptor and
// the number that names it.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "quorvane/platform/child_process.h"
#include "quorvane/platform/os_error.h"

extern char** environ;

namespace quorvane::platform {

namespace {

// The child's end of the socket that files are passed through.
constexpr int kPassedFilesDescriptor = 3;

// What the child is asked to take on: "<parent process id> <memory cap>".
constexpr const char* kLimitsVariable = "QUORVANE_CHILD_LIMITS";

// The most a read takes from the child's output beyond what it asked for.
constexpr size_t kReadAhead = 64 << 10;

// Replies and requests pass through pipes this large where the system
// allows, so that a file's bytes cross in few wake-ups.
constexpr int kPipeBytes = 1 << 20;

// A pipe whose ends are closed on exec, so no other program this process
// starts holds them open.
int make_pipe(int fds[2]) {
#ifdef __linux__
  return ::pipe2(fds, O_CLOEXEC);
#else
  if (::pipe(fds) != 0) return -1;
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  return 0;
#endif
}

// A pair of connected datagram sockets whose ends are closed on exec.
int make_socket_pair(int fds[2]) {
#ifdef __linux__
  return ::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fds);
#else
  if (::socketpair(AF_UNIX, SOCK_DGRAM, 0, fds) != 0) return -1;
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  return 0;
#endif
}

// Moves `fd` above the descriptors the child's actions write to (0 to 3),
// so that no action overwrites a descriptor a later one reads.
int above_child_descriptors(int fd) {
  if (fd < 0 || fd > kPassedFilesDescriptor) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kPassedFilesDescriptor + 1);
  ::close(fd);
  return moved;
}

void put_number(unsigned char out[8], uint64_t v) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

uint64_t get_number(const unsigned char in[8]) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t{in[i]} << (8 * i);
  return v;
}

void close_quietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Closes every descriptor from `first` on.
void close_descriptors_from(int first) {
#if defined(__linux__) && defined(SYS_close_range)
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) return;
#endif
  const long open_max = ::sysconf(_SC_OPEN_MAX);
  const int last = open_max > 0 ? static_cast<int>(std::min<long>(open_max, 65536)) : 1024;
  for (int fd = first; fd < last; ++fd) ::close(fd);
}

// Owns the things posix_spawn is given.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

struct ChildProcess::Impl {
  pid_t pid = -1;
  int to_child = -1;    // the child's standard input
  int from_child = -1;  // the child's standard output
  int files_to_child = -1;
  uint64_t files_passed = 0;
  // What was read from the child beyond what a read asked for.
  std::string read_ahead;
  size_t read_ahead_at = 0;
  std::mutex reaping;  // guards reaped and status
  bool reaped = false;
  int status = 0;
};

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, const ChildOptions& options)
    : impl_(std::make_unique<Impl>()) {
  // A write to a child that has ended must fail, not end this process.
  static std::once_flag ignore_broken_pipes;
  std::call_once(ignore_broken_pipes, [] { ::signal(SIGPIPE, SIG_IGN); });
  std::vector<std::string> storage;
  storage.reserve(arguments.size() + 1);
  storage.push_back(program.native());
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  // This process's environment, without any limits it was given itself,
  // and the limits for the child.
  std::vector<std::string> environment;
  const std::string prefix = std::string(kLimitsVariable) + "=";
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) environment.emplace_back(*entry);
  }
  environment.push_back(prefix + std::to_string(::getpid()) + " " +
                        std::to_string(std::max<int64_t>(options.memory_cap_bytes, 0)));
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& s : environment) envp.push_back(s.data());
  envp.push_back(nullptr);

  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  int file_sockets[2] = {-1, -1};
  auto close_all = [&] {
    for (int* fd : {&in_pipe[0], &in_pipe[1], &out_pipe[0], &out_pipe[1], &file_sockets[0],
                    &file_sockets[1]}) {
      close_quietly(*fd);
    }
  };
  if (make_pipe(in_pipe) != 0 || make_pipe(out_pipe) != 0 || make_socket_pair(file_sockets) != 0) {
    const int err = errno;
    close_all();
    throw_errno(err, program);
  }
  in_pipe[0] = above_child_descriptors(in_pipe[0]);
  out_pipe[1] = above_child_descriptors(out_pipe[1]);
  file_sockets[1] = above_child_descriptors(file_sockets[1]);
  if (in_pipe[0] < 0 || out_pipe[1] < 0 || file_sockets[1] < 0) {
    const int err = errno;
    close_all();
    throw_errno(err, program);
  }
#ifdef F_SETPIPE_SZ
  // Larger pipes where allowed; the default size works all the same.
  ::fcntl(in_pipe[1], F_SETPIPE_SZ, kPipeBytes);
  ::fcntl(out_pipe[1], F_SETPIPE_SZ, kPipeBytes);
#endif

  SpawnSetup setup;
  posix_spawn_file_actions_adddup2(&setup.actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&setup.actions, out_pipe[1], 1);
  posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, file_sockets[1], kPassedFilesDescriptor);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Descriptors some library opened without close-on-exec stay here; the
  // child closes them too, where this is not available.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, kPassedFilesDescriptor + 1);
#endif
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const int spawn_error =
      ::posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), envp.data());
  close_quietly(in_pipe[0]);
  close_quietly(out_pipe[1]);
  close_quietly(file_sockets[1]);
  if (spawn_error != 0) {
    close_all();
    throw_errno(spawn_error, program);
  }
  impl_->pid = pid;
  impl_->to_child = in_pipe[1];
  impl_->from_child = out_pipe[0];
  impl_->files_to_child = file_sockets[0];
}

ChildProcess::~ChildProcess() { kill(); }

bool ChildProcess::write_all(std::string_view bytes, std::string_view more) {
  while (!bytes.empty() || !more.empty()) {
    if (impl_->to_child < 0) return false;
    iovec parts[2] = {{const_cast<char*>(bytes.data()), bytes.size()},
                      {const_cast<char*>(more.data()), more.size()}};
    const ssize_t n = bytes.empty() ? ::writev(impl_->to_child, parts + 1, 1)
                                    : ::writev(impl_->to_child, parts, more.empty() ? 1 : 2);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto done = static_cast<size_t>(n);
    const size_t from_bytes = std::min(done, bytes.size());
    bytes.remove_prefix(from_bytes);
    more.remove_prefix(done - from_bytes);
  }
  return true;
}

std::optional<uint64_t> ChildProcess::pass_file(const ReadOnlyFile& file) {
  if (impl_->files_to_child < 0) return std::nullopt;
  const uint64_t value = ++impl_->files_passed;
  unsigned char number[8];
  put_number(number, value);
  iovec part{number, sizeof number};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  const int fd = file.native_handle();
  std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
#ifdef MSG_NOSIGNAL
  const int flags = MSG_DONTWAIT | MSG_NOSIGNAL;
#else
  const int flags = MSG_DONTWAIT;
#endif
  // Never waits: a child that has not taken the files passed before gets
  // no more, and reads by path.
  ssize_t sent = 0;
  do {
    sent = ::sendmsg(impl_->files_to_child, &message, flags);
  } while (sent < 0 && errno == EINTR);
  if (sent != static_cast<ssize_t>(sizeof number)) return std::nullopt;
  return value;
}

ChildProcess::ReadStatus ChildProcess::read_exact(char* out, size_t size,
                                                  Clock::time_point deadline) {
  size_t done = 0;
  while (done < size) {
    if (impl_->read_ahead_at < impl_->read_ahead.size()) {
      const size_t take = std::min(size - done, impl_->read_ahead.size() - impl_->read_ahead_at);
      std::copy_n(impl_->read_ahead.data() + impl_->read_ahead_at, take, out + done);
      impl_->read_ahead_at += take;
      done += take;
      continue;
    }
    if (impl_->from_child < 0) return ReadStatus::kClosed;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return ReadStatus::kTimedOut;
    pollfd fd{impl_->from_child, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return ReadStatus::kClosed;
    }
    if (ready == 0) continue;
    // Large reads go straight to `out`; small ones take what else is there.
    const bool direct = size - done >= kReadAhead;
    if (!direct) impl_->read_ahead.resize(kReadAhead);
    char* into = direct ? out + done : impl_->read_ahead.data();
    const ssize_t n = ::read(impl_->from_child, into, direct ? size - done : kReadAhead);
    if (n < 0) {
      if (!direct) impl_->read_ahead.clear();
      if (errno == EINTR || errno == EAGAIN) continue;
      return ReadStatus::kClosed;
    }
    if (n == 0) {
      if (!direct) impl_->read_ahead.clear();
      return ReadStatus::kClosed;
    }
    if (direct) {
      done += static_cast<size_t>(n);
    } else {
      impl_->read_ahead.resize(static_cast<size_t>(n));
      impl_->read_ahead_at = 0;
    }
  }
  return ReadStatus::kOk;
}

void ChildProcess::kill() {
  close_quietly(impl_->to_child);
  close_quietly(impl_->from_child);
  close_quietly(impl_->files_to_child);
  std::lock_guard<std::mutex> lock(impl_->reaping);
  if (impl_->pid > 0 && !impl_->reaped) {
    ::kill(impl_->pid, SIGKILL);
    while (::waitpid(impl_->pid, &impl_->status, 0) < 0 && errno == EINTR) {
    }
    impl_->reaped = true;
  }
}

void ChildProcess::terminate() {
  std::lock_guard<std::mutex> lock(impl_->reaping);
  if (impl_->pid > 0 && !impl_->reaped) ::kill(impl_->pid, SIGKILL);
}

std::optional<int> ChildProcess::wait_for_exit(Clock::time_point deadline) {
  std::lock_guard<std::mutex> lock(impl_->reaping);
  if (impl_->pid <= 0) return std::nullopt;
  while (!impl_->reaped) {
    const pid_t r = ::waitpid(impl_->pid, &impl_->status, WNOHANG);
    if (r == impl_->pid || (r < 0 && errno != EINTR)) {
      impl_->reaped = r == impl_->pid;
      if (!impl_->reaped) return std::nullopt;
      break;
    }
    if (Clock::now() >= deadline) {
      ::kill(impl_->pid, SIGKILL);
      while (::waitpid(impl_->pid, &impl_->status, 0) < 0 && errno == EINTR) {
      }
      impl_->reaped = true;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!WIFEXITED(impl_->status)) return std::nullopt;
  return WEXITSTATUS(impl_->status);
}

bool ChildProcess::running() {
  std::lock_guard<std::mutex> lock(impl_->reaping);
  if (impl_->pid <= 0 || impl_->reaped) return false;
  const pid_t r = ::waitpid(impl_->pid, &impl_->status, WNOHANG);
  if (r == impl_->pid) {
    impl_->reaped = true;
    return false;
  }
  return true;
}

int64_t ChildProcess::id() const { return impl_->pid; }

std::unique_ptr<ReadOnlyFile> receive_passed_file(uint64_t value,
                                                  const std::filesystem::path& path) {
  unsigned char number[8] = {};
  iovec part{number, sizeof number};
  // Room for more descriptors than one, so that extra ones sent are
  // received, and closed, rather than left to the system.
  alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
#ifdef MSG_CMSG_CLOEXEC
  const int flags = MSG_DONTWAIT | MSG_CMSG_CLOEXEC;
#else
  const int flags = MSG_DONTWAIT;
#endif
  ssize_t got = 0;
  do {
    got = ::recvmsg(kPassedFilesDescriptor, &message, flags);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw_errno(errno, path);
  std::vector<int> received;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
      received.push_back(fd);
    }
  }
  if (got != static_cast<ssize_t>(sizeof number) ||
      (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || received.size() != 1 ||
      get_number(number) != value) {
    for (int fd : received) ::close(fd);
    throw_errno(EPROTO, path);
  }
#ifndef MSG_CMSG_CLOEXEC
  ::fcntl(received[0], F_SETFD, FD_CLOEXEC);
#endif
  return ReadOnlyFile::adopt(received[0], path);
}

void settle_child_process() {
  const char* limits = std::getenv(kLimitsVariable);
  if (limits == nullptr) return;
  char* end = nullptr;
  const long long parent = std::strtoll(limits, &end, 10);
  const long long memory_cap = std::strtoll(end, nullptr, 10);
#ifdef __linux__
  // Killed when the thread that started this process ends; a parent that
  // ended before this line is caught by the check after it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != static_cast<pid_t>(parent)) ::_exit(127);
  // No core dump, also where cores go to a program rather than a file.
  ::prctl(PR_SET_DUMPABLE, 0);
#else
  (void)parent;
#endif
  struct rlimit no_core {};
  ::setrlimit(RLIMIT_CORE, &no_core);
  if (memory_cap > 0) {
    struct rlimit limit;
    limit.rlim_cur = static_cast<rlim_t>(memory_cap);
    limit.rlim_max = static_cast<rlim_t>(memory_cap);
    ::setrlimit(RLIMIT_AS, &limit);
  }
  close_descriptors_from(kPassedFilesDescriptor + 1);
  ::unsetenv(kLimitsVariable);
}

void use_binary_standard_streams() {}

}  // namespace quorvane::platform
