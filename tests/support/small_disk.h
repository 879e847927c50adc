// A small file system mounted for a test (a 1 MB tmpfs on Linux), to fill
// up part way through writing. Mounting needs root; where it cannot be
// mounted, available() is false and the test skips.

#ifndef QUORVANE_TESTS_SUPPORT_SMALL_DISK_H_
#define QUORVANE_TESTS_SUPPORT_SMALL_DISK_H_

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace quorvane::testing {

class SmallDisk {
 public:
  // Mounts it at a new folder "small" of `dir`, which must outlive it.
  explicit SmallDisk(const TempDir& dir);
  // Unmounts it.
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool available() const { return mounted_; }
  // Why it is not available, for the skip message.
  std::string reason() const;
  const std::filesystem::path& root() const { return root_; }

  // Fills it up to `keep` free bytes.
  void fill(uintmax_t keep) const;

 private:
  const TempDir& dir_;
  std::filesystem::path root_;
  bool mounted_ = false;
};

}  // namespace quorvane::testing

#endif  // QUORVANE_TESTS_SUPPORT_SMALL_DISK_H_
