// A folder mounted as a slow network share (the latency_fs program), for
// tests and benchmarks of scanning where every file-system call is a round
// trip. Linux only; elsewhere, or without /dev/fuse or the program, the
// mount is unavailable and says why.

#ifndef QUORVANE_TESTS_SUPPORT_SLOW_MOUNT_H_
#define QUORVANE_TESTS_SUPPORT_SLOW_MOUNT_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quorvane::testing {

struct SlowMountOptions {
  int64_t delay_us = 0;              // every request waits this long before its answer
  double cache_seconds = 0;          // how long the kernel may keep names and attributes
  std::vector<std::string> blocked;  // base names whose open or listing never answers
};

// Request counts by kind ("lookup", "getattr", "open", "read", "opendir",
// "readdir", ...); kinds not seen count 0 when looked up with count_of.
using RequestCounts = std::map<std::string, int64_t>;

// Reads a counts file of "name count" lines; empty when it cannot be read.
RequestCounts read_request_counts(const std::filesystem::path& file);

// The count of `kind` in `counts`, 0 when absent.
int64_t count_of(const RequestCounts& counts, const std::string& kind);

// The latency_fs program this build made, or an empty path when it was not
// built.
std::filesystem::path latency_fs_program();

// Mounts `source` read-only on a fresh folder with the given options and
// waits until the mount answers. The destructor always returns promptly:
// it aborts the connection (failing requests that never answer),
// unmounts and ends the program.
class SlowMount {
 public:
  SlowMount(const std::filesystem::path& source, const SlowMountOptions& options);
  ~SlowMount();
  SlowMount(const SlowMount&) = delete;
  SlowMount& operator=(const SlowMount&) = delete;

  // False when the mount could not be made; reason() then says why (in
  // Chinese, suitable for a skip message).
  bool available() const { return pid_ > 0; }
  const std::string& reason() const { return reason_; }

  // The mounted folder; only meaningful when available().
  const std::filesystem::path& root() const { return root_; }

  // The requests the program has received so far.
  RequestCounts counts() const;

 private:
  void start(const std::filesystem::path& source, const SlowMountOptions& options);
  void stop();

  std::filesystem::path work_;  // holds the mount point, counts and log
  std::filesystem::path root_;
  std::filesystem::path counts_file_;
  std::filesystem::path log_file_;
  int pid_ = -1;            // the program's process id
  std::string connection_;  // the connection's number under /sys/fs/fuse/connections
  std::string reason_;
};

}  // namespace quorvane::testing

#endif  // QUORVANE_TESTS_SUPPORT_SLOW_MOUNT_H_
