// A child process that this process talks to through its standard input and
// output, and to which it can pass open files, held on a short leash: its
// memory can be capped, it inherits no descriptor but its two pipes (and on
// POSIX the socket that files are passed through), it never writes a core
// dump, and it dies with the thread (Linux) or process (Windows) that
// started it. It runs at the scheduling priority of the thread that starts
// it, like the threads that wait for its answers. On POSIX the child takes
// part of this leash on itself, first thing in its main function (see
// settle_child_process). Starting the first child makes the whole process
// ignore SIGPIPE, so that writing to a child that has ended fails instead of
// ending the program; the child itself starts with every signal at its
// default.

#ifndef QUORVANE_PLATFORM_CHILD_PROCESS_H_
#define QUORVANE_PLATFORM_CHILD_PROCESS_H_

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/platform/read_only_file.h"

namespace quorvane::platform {

struct ChildOptions {
  // The most memory the child may take, in bytes; 0 for no cap. On POSIX it
  // caps the address space, on Windows the committed memory of the child.
  int64_t memory_cap_bytes = 0;
};

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts `program` with `arguments` (not counting the program itself).
  // Its standard error goes nowhere. Throws OSError naming the program when
  // it cannot be started.
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const ChildOptions& options);
  // Kills the child if it still runs and reaps it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Writes all of `bytes`, then all of `more`, to the child's standard
  // input, in one system call where they fit. Returns false when the child
  // no longer reads (it ended or closed its input).
  bool write_all(std::string_view bytes, std::string_view more = {});

  // Gives the child a handle of `file`, for reading only, which the child
  // takes with receive_passed_file(value, ...), `value` being what this
  // returns; the child learns it from a message written after this call.
  // The child must take each file passed, in the order passed, before the
  // next is passed. Nothing when the file could not be passed (the child
  // ended, the system refused): the child then has nothing to take.
  std::optional<uint64_t> pass_file(const ReadOnlyFile& file);

  enum class ReadStatus { kOk, kTimedOut, kClosed };

  // Reads exactly `size` bytes of the child's standard output into `out`,
  // waiting at most until `deadline`. kClosed: the output ended first (the
  // child ended or crashed). Reads ahead what the child has already written,
  // for the next call; only one thread may read at a time.
  ReadStatus read_exact(char* out, size_t size, Clock::time_point deadline);

  // Ends the child at once and reaps it; nothing more can be read or
  // written.
  void kill();

  // Ends the child's process at once but keeps the pipes: a read or write
  // under way on another thread then fails as for a child that has ended.
  // Safe to call while other threads read or write.
  void terminate();

  // Waits until the child has ended or `deadline` has passed, ending it at
  // the deadline. The exit status it passed to exit, or nothing when it was
  // ended by a signal, by terminate or kill, or at the deadline. Does not
  // close the pipes.
  std::optional<int> wait_for_exit(Clock::time_point deadline);

  // True while the child has not been killed and has not ended.
  bool running();

  // The child's process identifier.
  int64_t id() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// In a program started as a ChildProcess: takes the file its parent passed
// with pass_file, which returned `value` there, as the open file named
// `path` (see ReadOnlyFile::adopt). Never waits: the parent passes the file
// before the message that names it. Throws OSError kinds naming `path` when
// no such file was passed; whatever was received instead is closed.
std::unique_ptr<ReadOnlyFile> receive_passed_file(uint64_t value,
                                                  const std::filesystem::path& path);

// In a program started as a ChildProcess, called first thing in main: takes
// on the limits its parent asked for (on POSIX the memory cap, on Linux
// ending with the thread that started it), stops core dumps and closes the
// descriptors it inherited by mistake. Does nothing in a program not started
// as a ChildProcess, and nothing on Windows, where the parent sets all this.
void settle_child_process();

// Switches this process's standard input and output to binary mode, so
// that bytes pass unchanged (Windows translates line ends otherwise).
void use_binary_standard_streams();

}  // namespace quorvane::platform

#endif  // QUORVANE_PLATFORM_CHILD_PROCESS_H_
