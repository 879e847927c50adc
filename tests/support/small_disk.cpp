#include "tests/support/small_disk.h"

#include <cstdlib>

namespace quorvane::testing {

namespace fs = std::filesystem;

SmallDisk::SmallDisk(const TempDir& dir) : dir_(dir) {
#ifdef __linux__
  root_ = dir.mkdir("small");
  const std::string command =
      "mount -t tmpfs -o size=1m tmpfs '" + root_.string() + "' 2>/dev/null";
  mounted_ = std::system(command.c_str()) == 0;
#endif
}

SmallDisk::~SmallDisk() {
  if (mounted_) std::system(("umount -l '" + root_.string() + "'").c_str());
}

std::string SmallDisk::reason() const {
#ifdef __linux__
  return "跳过：无法挂载 1 MB 的 tmpfs（需要 root 权限）";
#else
  return "跳过：只在 Linux 上挂载 tmpfs";
#endif
}

void SmallDisk::fill(uintmax_t keep) const {
  const uintmax_t free_bytes = fs::space(root_).available;
  if (free_bytes > keep) {
    dir_.write("small/filler", std::string(free_bytes - keep, 'f'));
  }
}

}  // namespace quorvane::testing
