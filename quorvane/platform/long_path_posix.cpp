/*
 * Opens a path in one call where the system allows it, and otherwise walks down it with openat.
 * The walk holds one folder at a time, closing it once the next open was tried. No folder
 * descriptor is left open on return, except one returned as the result.
 */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "quorvane/platform/long_path.h"

namespace quorvane::platform {

namespace {

#ifdef O_PATH
constexpr int kLookupFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kLookupFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

#ifdef PATH_MAX
constexpr size_t kLongestPath = PATH_MAX - 1;
#else
constexpr size_t kLongestPath = 1023;
#endif

}  // namespace

int open_any_length(const std::filesystem::path& path, int flags) {
  const std::string& text = path.native();
  const int fd = ::open(text.c_str(), flags);
  if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  // The longest leading part, ending at a separator, that fits in one call.
  size_t cut = text.rfind('/', kLongestPath);
  // A single overlong name, alone or right under the root, has no folder to start from.
  if (cut == std::string::npos || cut == 0) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int folder = ::open(text.substr(0, cut).c_str(), kLookupFlags);
  if (folder < 0) return -1;
  for (;;) {
    const size_t start = text.find_first_not_of('/', cut);
    if (start == std::string::npos) {
      // The path ended with separators: it names the folder reached.
      const int last = ::openat(folder, ".", flags);
      // close may overwrite errno, so it is saved first.
      const int error = errno;
      ::close(folder);
      errno = error;
      return last;
    }
    const size_t end = text.find('/', start);
    const std::string name = text.substr(start, end - start);
    // Separators at the end do not count as a further step: in "a/b//" the name b is last and gets
    // `flags`.
    const bool last =
        end == std::string::npos || text.find_first_not_of('/', end) == std::string::npos;
    const int next = ::openat(folder, name.c_str(), last ? flags : kLookupFlags);
    const int error = errno;
    ::close(folder);
    if (next < 0) {
      errno = error;
      return -1;
    }
    if (last) return next;
    folder = next;
    cut = end;
  }
}

}  // namespace quorvane::platform
