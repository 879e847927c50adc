// POSIX implementation of ChildProcess: fork and exec, with the child's
// limits set between the two, where only system calls are made. Files are
// passed through a datagram socket the child inherits as descriptor 3: each
// datagram carries one descriptor and the number that names it.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cstring>
#include <mutex>

#include "quorvane/platform/child_process.h"
#include "quorvane/platform/os_error.h"

namespace quorvane::platform {

namespace {

// How much lower than the parent the child is scheduled.
constexpr int kNiceIncrement = 10;

// The child's end of the socket that files are passed through.
constexpr int kPassedFilesDescriptor = 3;
// In the child until exec: reports a failed exec, closes on a good one.
constexpr int kExecErrorDescriptor = 4;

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

// In the forked child: closes every descriptor from `first` on. Only system
// calls.
void close_other_descriptors(int max_fd, int first) {
#if defined(__linux__) && defined(SYS_close_range)
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) return;
#endif
  for (int fd = first; fd < max_fd; ++fd) ::close(fd);
}

}  // namespace

struct ChildProcess::Impl {
  pid_t pid = -1;
  int to_child = -1;    // the child's standard input
  int from_child = -1;  // the child's standard output
  int files_to_child = -1;
  uint64_t files_passed = 0;
  bool reaped = false;
};

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, const ChildOptions& options)
    : impl_(std::make_unique<Impl>()) {
  // A write to a child that has ended must fail, not end this process.
  static std::once_flag ignore_broken_pipes;
  std::call_once(ignore_broken_pipes, [] { ::signal(SIGPIPE, SIG_IGN); });
  // Everything the child needs is prepared before fork: after it, the child
  // of a threaded process may only make system calls.
  std::vector<std::string> storage;
  storage.reserve(arguments.size() + 1);
  storage.push_back(program.native());
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  const long open_max = ::sysconf(_SC_OPEN_MAX);
  const int max_fd = open_max > 0 ? static_cast<int>(std::min<long>(open_max, 65536)) : 1024;
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_fd < 0) throw_errno(errno, "/dev/null");

  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  // Closed by a successful exec; a failed one writes its errno into it.
  int exec_pipe[2] = {-1, -1};
  int file_sockets[2] = {-1, -1};
  if (make_pipe(in_pipe) != 0 || make_pipe(out_pipe) != 0 || make_pipe(exec_pipe) != 0 ||
      make_socket_pair(file_sockets) != 0) {
    const int err = errno;
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], exec_pipe[0], exec_pipe[1],
                   file_sockets[0], file_sockets[1], null_fd}) {
      if (fd >= 0) ::close(fd);
    }
    throw_errno(err, program);
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
#ifdef __linux__
    // Killed when the starting thread ends; a parent that ended before this
    // line is caught by the check after it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
#endif
    if (::dup2(in_pipe[0], 0) < 0 || ::dup2(out_pipe[1], 1) < 0 || ::dup2(null_fd, 2) < 0) {
      ::_exit(127);
    }
    // Moved out of the way first: either may be numbered 3 or 4 already,
    // and a dup2 onto itself would keep its close-on-exec flag.
    const int files_fd = ::fcntl(file_sockets[1], F_DUPFD, kExecErrorDescriptor + 1);
    const int exec_fd = ::fcntl(exec_pipe[1], F_DUPFD, kExecErrorDescriptor + 1);
    if (files_fd < 0 || exec_fd < 0 || ::dup2(files_fd, kPassedFilesDescriptor) < 0 ||
        ::dup2(exec_fd, kExecErrorDescriptor) < 0 ||
        ::fcntl(kExecErrorDescriptor, F_SETFD, FD_CLOEXEC) < 0) {
      ::_exit(127);
    }
    close_other_descriptors(max_fd, kExecErrorDescriptor + 1);
    errno = 0;
    if (::nice(kNiceIncrement) == -1 && errno != 0) {
      // Scheduling stays as it was; reading still works.
    }
    if (options.memory_cap_bytes > 0) {
      struct rlimit limit;
      limit.rlim_cur = static_cast<rlim_t>(options.memory_cap_bytes);
      limit.rlim_max = static_cast<rlim_t>(options.memory_cap_bytes);
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::execv(argv[0], argv.data());
    const int exec_error = errno;
    if (::write(kExecErrorDescriptor, &exec_error, sizeof exec_error) < 0) {
      // Nothing more to report with.
    }
    ::_exit(127);
  }
  const int fork_error = errno;
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(exec_pipe[1]);
  ::close(file_sockets[1]);
  ::close(null_fd);
  if (pid < 0) {
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::close(exec_pipe[0]);
    ::close(file_sockets[0]);
    throw_errno(fork_error, program);
  }
  int exec_error = 0;
  ssize_t got = 0;
  do {
    got = ::read(exec_pipe[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  ::close(exec_pipe[0]);
  if (got == sizeof exec_error) {
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::close(file_sockets[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    throw_errno(exec_error, program);
  }
  impl_->pid = pid;
  impl_->to_child = in_pipe[1];
  impl_->from_child = out_pipe[0];
  impl_->files_to_child = file_sockets[0];
}

ChildProcess::~ChildProcess() { kill(); }

bool ChildProcess::write_all(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (impl_->to_child < 0) return false;
    const ssize_t n = ::write(impl_->to_child, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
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
    const ssize_t n = ::read(impl_->from_child, out + done, size - done);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return ReadStatus::kClosed;
    }
    if (n == 0) return ReadStatus::kClosed;
    done += static_cast<size_t>(n);
  }
  return ReadStatus::kOk;
}

void ChildProcess::kill() {
  close_quietly(impl_->to_child);
  close_quietly(impl_->from_child);
  close_quietly(impl_->files_to_child);
  if (impl_->pid > 0 && !impl_->reaped) {
    ::kill(impl_->pid, SIGKILL);
    int status = 0;
    while (::waitpid(impl_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    impl_->reaped = true;
  }
}

bool ChildProcess::running() {
  if (impl_->pid <= 0 || impl_->reaped) return false;
  int status = 0;
  const pid_t r = ::waitpid(impl_->pid, &status, WNOHANG);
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

void use_binary_standard_streams() {}

}  // namespace quorvane::platform
