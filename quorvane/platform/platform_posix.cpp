// POSIX implementation of the platform interface (Linux, macOS).

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "quorvane/errors.h"
#include "quorvane/platform/long_path.h"
#include "quorvane/platform/os_error.h"
#include "quorvane/platform/platform.h"
#include "quorvane/platform/stat_status.h"
#include "quorvane/platform/tm_conversion.h"
#include "quorvane/text/unicode.h"

extern char** environ;

namespace quorvane::platform {

FileStatus file_status(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw_errno(errno, path);
  return status_from_stat(st);
}

uint32_t file_attributes(const fs::path& /*path*/) { return 0; }

namespace {

// Opens the folder `path` for listing. Like the files of an audit, its
// folders keep their access time where the system allows it (the owner,
// on Linux): listing a folder is a read of it.
DIR* open_folder(const fs::path& path) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#ifdef O_NOATIME
  int fd = open_any_length(path, flags | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = open_any_length(path, flags);
#else
  const int fd = open_any_length(path, flags);
#endif
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return dir;
}

}  // namespace

std::vector<DirectoryEntry> list_directory(const fs::path& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(open_folder(path), ::closedir);
  if (!dir) throw_errno(errno, path);
  const int dir_fd = ::dirfd(dir.get());
  std::vector<DirectoryEntry> entries;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) throw_errno(errno, path);
      break;
    }
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    DirectoryEntry out;
    out.path = path / name;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
      }
    }
    if (type == DT_LNK) {
      out.is_link = true;
      struct stat target;
      out.is_directory = ::fstatat(dir_fd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
    } else {
      out.is_directory = type == DT_DIR;
    }
    entries.push_back(std::move(out));
  }
  return entries;
}

std::string path_to_utf8(const fs::path& path) { return native_to_utf8(path.native()); }

std::string native_to_utf8(const std::string& native) { return text::sanitize_utf8(native); }

fs::path utf8_to_path(std::string_view text) { return fs::path(std::string(text)); }

fs::path home_folder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? fs::path(home) : fs::path();
}

LocalTime local_time(int64_t epoch_seconds) {
  const time_t t = static_cast<time_t>(epoch_seconds);
  if (static_cast<int64_t>(t) != epoch_seconds) throw ValueError("timestamp out of range");
  struct tm local;
  if (::localtime_r(&t, &local) == nullptr) {
    throw ValueError("timestamp out of range for platform localtime()");
  }
  return local_time_from_tm(local, static_cast<int>(local.tm_gmtoff));
}

double now_seconds() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

namespace {

// Sets up `attributes` and `actions` so that a spawned program does not take
// over this process's settings: every signal with its default action and
// none blocked (this process ignores SIGPIPE once it has started reader
// processes, and ignored signals stay ignored across exec), and only
// descriptors 0, 1 and 2 inherited where the system offers a way to say so
// (libraries may open descriptors without close-on-exec). False when the
// settings could not be made.
bool prepare_clean_start(posix_spawnattr_t& attributes, posix_spawn_file_actions_t& actions) {
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  int flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (::posix_spawnattr_setsigdefault(&attributes, &all) != 0 ||
      ::posix_spawnattr_setsigmask(&attributes, &none) != 0) {
    return false;
  }
#if defined(__APPLE__)
  flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
  for (int fd = 0; fd <= 2; ++fd) {
    // Naming a descriptor that is not open would make the spawn fail.
    if (::fcntl(fd, F_GETFD) != -1 && ::posix_spawn_file_actions_addinherit_np(&actions, fd) != 0) {
      return false;
    }
  }
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  if (::posix_spawn_file_actions_addclosefrom_np(&actions, 3) != 0) return false;
#else
  // No portable way to close the rest; the opener inherits them.
  static_cast<void>(actions);
#endif
  return ::posix_spawnattr_setflags(&attributes, static_cast<short>(flags)) == 0;
}

}  // namespace

bool open_with_default_application(const fs::path& path) {
#if defined(__APPLE__)
  const char* opener = "open";
#else
  const char* opener = "xdg-open";
#endif
  // The path is passed as one argument vector entry, never through a shell.
  std::string target = path.native();
  char* argv[] = {const_cast<char*>(opener), target.data(), nullptr};
  posix_spawnattr_t attributes;
  if (::posix_spawnattr_init(&attributes) != 0) return false;
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) {
    ::posix_spawnattr_destroy(&attributes);
    return false;
  }
  pid_t pid = 0;
  const bool started = prepare_clean_start(attributes, actions) &&
                       ::posix_spawnp(&pid, opener, &actions, &attributes, argv, environ) == 0;
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (!started) return false;
  // The caller does not wait for the opener; a thread of its own does, so the
  // ended opener does not stay behind as a zombie process for the life of the
  // program. When no thread can be started the opener stays unreaped; the
  // file was opened all the same.
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
  }
  return true;
}

void throw_last_error(const fs::path& path) { throw_errno(errno, path); }

}  // namespace quorvane::platform
