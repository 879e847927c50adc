// POSIX implementation of ChildProcess: fork and exec, with the child's
// limits set between the two, where only system calls are made.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <mutex>

#include "quorvane/platform/child_process.h"
#include "quorvane/platform/os_error.h"

namespace quorvane::platform {

namespace {

// How much lower than the parent the child is scheduled.
constexpr int kNiceIncrement = 10;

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
  if (make_pipe(in_pipe) != 0 || make_pipe(out_pipe) != 0 || make_pipe(exec_pipe) != 0) {
    const int err = errno;
    for (int fd :
         {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], exec_pipe[0], exec_pipe[1], null_fd}) {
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
    if (::dup2(in_pipe[0], 0) < 0 || ::dup2(out_pipe[1], 1) < 0 || ::dup2(null_fd, 2) < 0 ||
        ::dup2(exec_pipe[1], 3) < 0 || ::fcntl(3, F_SETFD, FD_CLOEXEC) < 0) {
      ::_exit(127);
    }
    // Descriptor 3 reports a failed exec and closes on a good one.
    close_other_descriptors(max_fd, 4);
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
    if (::write(3, &exec_error, sizeof exec_error) < 0) {
      // Nothing more to report with.
    }
    ::_exit(127);
  }
  const int fork_error = errno;
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(exec_pipe[1]);
  ::close(null_fd);
  if (pid < 0) {
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::close(exec_pipe[0]);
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
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    throw_errno(exec_error, program);
  }
  impl_->pid = pid;
  impl_->to_child = in_pipe[1];
  impl_->from_child = out_pipe[0];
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

void use_binary_standard_streams() {}

}  // namespace quorvane::platform
