// latency_fs: a read-only FUSE passthrough of a folder that answers every
// request late, to measure and test scanning over a slow network share.
//
//   latency_fs SOURCE MOUNTPOINT [--delay-us N] [--cache-seconds S]
//              [--block NAME]... [--counts FILE]
//
// Runs in the foreground until the file system is unmounted or the program
// gets SIGTERM, SIGINT or SIGHUP (it then unmounts). Many requests are
// served at once, as a file server does.
//
// --delay-us N       every request sleeps N microseconds before its answer.
// --cache-seconds S  how long the kernel may keep names and attributes
//                    (default 0: every path resolution and stat reaches this
//                    program, and file contents are dropped on every open;
//                    above 0, contents and listings are kept between opens).
// --block NAME       opening or reading a file, or opening or listing a
//                    folder, whose base name is NAME is never answered; the
//                    caller waits until the file system is unmounted or its
//                    connection aborted. Looking it up and stat still answer.
// --counts FILE      the number of requests of each kind, as "name count"
//                    lines, written to FILE on SIGUSR1 and on exit.
//
// Listings never carry attributes (no READDIRPLUS), so a listing costs
// requests for the listing only. Writes are refused with EROFS.
// Exit status: 0 after a clean unmount, 1 when mounting failed, 64 for bad
// usage.

#define FUSE_USE_VERSION 312

#include <dirent.h>
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace {

// The request kinds counted; the names are those written to the counts file.
enum Op {
  kLookup,
  kForget,
  kGetattr,
  kReadlink,
  kOpen,
  kRead,
  kFlush,
  kRelease,
  kOpendir,
  kReaddir,
  kReleasedir,
  kStatfs,
  kRefused,
  kOpCount
};
constexpr std::array<const char*, kOpCount> kOpNames = {
    "lookup",  "forget",  "getattr", "readlink",   "open",   "read",   "flush",
    "release", "opendir", "readdir", "releasedir", "statfs", "refused"};

struct Settings {
  std::string source;
  std::string mountpoint;
  std::chrono::microseconds delay{0};
  double cache_seconds = 0;
  std::set<std::string> blocked;
  std::string counts_file;
};

// One file or folder the kernel knows: an O_PATH descriptor on it, the
// base name it was first found under, and how many lookups the kernel holds.
struct Inode {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;
  uint64_t lookups = 0;
};

// An open folder being listed.
struct Dir {
  DIR* stream = nullptr;
  off_t offset = 0;
  dirent* pending = nullptr;
  std::mutex mutex;
};

Settings& settings() {
  static Settings instance;
  return instance;
}
std::array<std::atomic<int64_t>, kOpCount> g_counts{};
Inode g_root;
std::mutex g_inodes_mutex;
std::map<std::pair<dev_t, ino_t>, Inode*> g_inodes;

// Counts one request of kind `op` and waits the configured delay, as a
// remote server's round trip would.
void arrive(Op op) {
  g_counts[op].fetch_add(1, std::memory_order_relaxed);
  if (settings().delay.count() > 0) std::this_thread::sleep_for(settings().delay);
}

// The object behind a number this program gave the kernel (an inode or an
// open folder's handle), which the kernel hands back with each request.
template <typename T>
T* from_handle(uint64_t handle) {
  return reinterpret_cast<T*>(handle);  // NOLINT(performance-no-int-to-ptr)
}

Inode& inode_of(fuse_ino_t ino) {
  if (ino == FUSE_ROOT_ID) return g_root;
  return *from_handle<Inode>(ino);
}

bool is_blocked(const Inode& inode) { return settings().blocked.count(inode.name) != 0; }

// Writes the counts to the counts file, whole or not at all (through a
// temporary file renamed over it).
void write_counts() {
  if (settings().counts_file.empty()) return;
  static std::mutex writing;
  std::lock_guard<std::mutex> lock(writing);
  const std::string temporary = settings().counts_file + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (int op = 0; op < kOpCount; ++op) {
      out << kOpNames[op] << " " << g_counts[op].load() << "\n";
    }
    if (!out) return;
  }
  std::rename(temporary.c_str(), settings().counts_file.c_str());
}

void forget_one(fuse_ino_t ino, uint64_t count) {
  if (ino == FUSE_ROOT_ID) return;
  Inode* inode = &inode_of(ino);
  std::lock_guard<std::mutex> lock(g_inodes_mutex);
  inode->lookups -= std::min(count, inode->lookups);
  if (inode->lookups == 0) {
    g_inodes.erase({inode->dev, inode->ino});
    close(inode->fd);
    delete inode;
  }
}

void fs_init(void*, fuse_conn_info* conn) {
  // A listing must not stat every entry it returns.
  conn->want &= ~(FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO);
}

void fs_lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
  arrive(kLookup);
  const int parent_fd = inode_of(parent).fd;
  const int fd = openat(parent_fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    fuse_reply_err(req, errno);
    return;
  }
  fuse_entry_param entry{};
  if (fstatat(fd, "", &entry.attr, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
    const int error = errno;
    close(fd);
    fuse_reply_err(req, error);
    return;
  }
  Inode* inode = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_inodes_mutex);
    auto& slot = g_inodes[{entry.attr.st_dev, entry.attr.st_ino}];
    if (slot == nullptr) {
      slot = new Inode{fd, entry.attr.st_dev, entry.attr.st_ino, name, 0};
    } else {
      close(fd);
    }
    inode = slot;
    ++inode->lookups;
  }
  entry.ino = reinterpret_cast<fuse_ino_t>(inode);
  entry.attr_timeout = settings().cache_seconds;
  entry.entry_timeout = settings().cache_seconds;
  fuse_reply_entry(req, &entry);
}

void fs_forget(fuse_req_t req, fuse_ino_t ino, uint64_t count) {
  g_counts[kForget].fetch_add(1, std::memory_order_relaxed);
  forget_one(ino, count);
  fuse_reply_none(req);
}

void fs_forget_multi(fuse_req_t req, size_t count, fuse_forget_data* forgets) {
  g_counts[kForget].fetch_add(1, std::memory_order_relaxed);
  for (size_t i = 0; i < count; ++i) forget_one(forgets[i].ino, forgets[i].nlookup);
  fuse_reply_none(req);
}

void fs_getattr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
  arrive(kGetattr);
  struct stat attr {};
  if (fstatat(inode_of(ino).fd, "", &attr, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
    fuse_reply_err(req, errno);
    return;
  }
  fuse_reply_attr(req, &attr, settings().cache_seconds);
}

void fs_readlink(fuse_req_t req, fuse_ino_t ino) {
  arrive(kReadlink);
  char target[PATH_MAX + 1];
  const ssize_t length = readlinkat(inode_of(ino).fd, "", target, PATH_MAX);
  if (length < 0) {
    fuse_reply_err(req, errno);
    return;
  }
  target[length] = '\0';
  fuse_reply_readlink(req, target);
}

void fs_opendir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  arrive(kOpendir);
  Inode& inode = inode_of(ino);
  if (is_blocked(inode)) return;  // never answered
  const int fd = openat(inode.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* stream = fd < 0 ? nullptr : fdopendir(fd);
  if (stream == nullptr) {
    const int error = errno;
    if (fd >= 0) close(fd);
    fuse_reply_err(req, error);
    return;
  }
  auto* dir = new Dir;
  dir->stream = stream;
  fi->fh = reinterpret_cast<uint64_t>(dir);
  fi->cache_readdir = settings().cache_seconds > 0;
  fi->keep_cache = settings().cache_seconds > 0;
  fuse_reply_open(req, fi);
}

void fs_readdir(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info* fi) {
  arrive(kReaddir);
  if (is_blocked(inode_of(ino))) return;  // never answered
  auto* dir = from_handle<Dir>(fi->fh);
  std::lock_guard<std::mutex> lock(dir->mutex);
  if (offset != dir->offset) {
    seekdir(dir->stream, offset);
    dir->pending = nullptr;
    dir->offset = offset;
  }
  std::string buffer(size, '\0');
  size_t used = 0;
  for (;;) {
    if (dir->pending == nullptr) {
      errno = 0;
      dir->pending = readdir(dir->stream);
      if (dir->pending == nullptr) {
        if (errno != 0 && used == 0) {
          fuse_reply_err(req, errno);
          return;
        }
        break;
      }
    }
    const dirent* entry = dir->pending;
    struct stat attr {};
    attr.st_ino = entry->d_ino;
    attr.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
    const size_t needed = fuse_add_direntry(req, buffer.data() + used, size - used, entry->d_name,
                                            &attr, entry->d_off);
    if (needed > size - used) break;
    used += needed;
    dir->offset = entry->d_off;
    dir->pending = nullptr;
  }
  fuse_reply_buf(req, buffer.data(), used);
}

void fs_releasedir(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  arrive(kReleasedir);
  auto* dir = from_handle<Dir>(fi->fh);
  closedir(dir->stream);
  delete dir;
  fuse_reply_err(req, 0);
}

void fs_open(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
  arrive(kOpen);
  if ((fi->flags & O_ACCMODE) != O_RDONLY || (fi->flags & O_TRUNC) != 0) {
    fuse_reply_err(req, EROFS);
    return;
  }
  Inode& inode = inode_of(ino);
  if (is_blocked(inode)) return;  // never answered
  // The O_PATH descriptor is opened again for reading through /proc.
  const std::string path = "/proc/self/fd/" + std::to_string(inode.fd);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fuse_reply_err(req, errno);
    return;
  }
  fi->fh = static_cast<uint64_t>(fd);
  // Without caching, a file's pages are dropped on every open, so reading
  // it again costs requests again.
  fi->keep_cache = settings().cache_seconds > 0;
  fuse_reply_open(req, fi);
}

void fs_read(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset, fuse_file_info* fi) {
  arrive(kRead);
  if (is_blocked(inode_of(ino))) return;  // never answered
  fuse_bufvec data = FUSE_BUFVEC_INIT(size);
  data.buf[0].flags = static_cast<fuse_buf_flags>(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK);
  data.buf[0].fd = static_cast<int>(fi->fh);
  data.buf[0].pos = offset;
  fuse_reply_data(req, &data, FUSE_BUF_SPLICE_MOVE);
}

void fs_flush(fuse_req_t req, fuse_ino_t, fuse_file_info*) {
  arrive(kFlush);
  fuse_reply_err(req, 0);
}

void fs_release(fuse_req_t req, fuse_ino_t, fuse_file_info* fi) {
  arrive(kRelease);
  close(static_cast<int>(fi->fh));
  fuse_reply_err(req, 0);
}

void fs_statfs(fuse_req_t req, fuse_ino_t) {
  arrive(kStatfs);
  struct statvfs info {};
  if (fstatvfs(g_root.fd, &info) != 0) {
    fuse_reply_err(req, errno);
    return;
  }
  fuse_reply_statfs(req, &info);
}

// Every request that would change the folder. The mount is read-only, so
// the kernel normally refuses these itself; they are refused here too.
void refuse(fuse_req_t req) {
  arrive(kRefused);
  fuse_reply_err(req, EROFS);
}
void fs_setattr(fuse_req_t req, fuse_ino_t, struct stat*, int, fuse_file_info*) { refuse(req); }
void fs_mknod(fuse_req_t req, fuse_ino_t, const char*, mode_t, dev_t) { refuse(req); }
void fs_mkdir(fuse_req_t req, fuse_ino_t, const char*, mode_t) { refuse(req); }
void fs_remove(fuse_req_t req, fuse_ino_t, const char*) { refuse(req); }
void fs_symlink(fuse_req_t req, const char*, fuse_ino_t, const char*) { refuse(req); }
void fs_rename(fuse_req_t req, fuse_ino_t, const char*, fuse_ino_t, const char*, unsigned) {
  refuse(req);
}
void fs_link(fuse_req_t req, fuse_ino_t, fuse_ino_t, const char*) { refuse(req); }
void fs_write(fuse_req_t req, fuse_ino_t, const char*, size_t, off_t, fuse_file_info*) {
  refuse(req);
}
void fs_create(fuse_req_t req, fuse_ino_t, const char*, mode_t, fuse_file_info*) { refuse(req); }

fuse_lowlevel_ops make_operations() {
  fuse_lowlevel_ops ops{};
  ops.init = fs_init;
  ops.lookup = fs_lookup;
  ops.forget = fs_forget;
  ops.forget_multi = fs_forget_multi;
  ops.getattr = fs_getattr;
  ops.readlink = fs_readlink;
  ops.opendir = fs_opendir;
  ops.readdir = fs_readdir;
  ops.releasedir = fs_releasedir;
  ops.open = fs_open;
  ops.read = fs_read;
  ops.flush = fs_flush;
  ops.release = fs_release;
  ops.statfs = fs_statfs;
  ops.setattr = fs_setattr;
  ops.mknod = fs_mknod;
  ops.mkdir = fs_mkdir;
  ops.unlink = fs_remove;
  ops.rmdir = fs_remove;
  ops.symlink = fs_symlink;
  ops.rename = fs_rename;
  ops.link = fs_link;
  ops.write = fs_write;
  ops.create = fs_create;
  return ops;
}

int usage() {
  std::cerr << "用法：latency_fs 源文件夹 挂载点 [--delay-us 微秒] [--cache-seconds 秒] "
               "[--block 名称]... [--counts 文件]\n";
  return 64;
}

bool parse_arguments(int argc, char** argv, Settings& settings) {
  int positional = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    try {
      if (arg == "--delay-us" && has_value) {
        settings.delay = std::chrono::microseconds(std::stoll(argv[++i]));
      } else if (arg == "--cache-seconds" && has_value) {
        settings.cache_seconds = std::stod(argv[++i]);
      } else if (arg == "--block" && has_value) {
        settings.blocked.insert(argv[++i]);
      } else if (arg == "--counts" && has_value) {
        settings.counts_file = argv[++i];
      } else if (arg.rfind("--", 0) == 0 || positional == 2) {
        return false;
      } else if (positional == 0) {
        settings.source = arg;
        ++positional;
      } else {
        settings.mountpoint = arg;
        ++positional;
      }
    } catch (const std::exception&) {
      return false;
    }
  }
  return positional == 2 && settings.delay.count() >= 0 && settings.cache_seconds >= 0;
}

// Writes the counts whenever SIGUSR1 arrives (blocked in every other
// thread), until `stop` is set and the signal sent once more.
void counts_on_signal(const std::atomic<bool>& stop) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR1);
  while (!stop.load()) {
    int signal = 0;
    if (sigwait(&set, &signal) == 0 && !stop.load()) write_counts();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!parse_arguments(argc, argv, settings())) return usage();
  g_root.fd = open(settings().source.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (g_root.fd < 0) {
    std::cerr << "无法打开源文件夹 " << settings().source << "：" << std::strerror(errno) << "\n";
    return 1;
  }
  // Sleeps of a fraction of a millisecond should not run long.
  prctl(PR_SET_TIMERSLACK, 1UL);

  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
  std::atomic<bool> stop_counts{false};
  std::thread counts_thread(counts_on_signal, std::cref(stop_counts));

  char program[] = "latency_fs";
  char options_flag[] = "-o";
  char options[] = "ro,default_permissions,fsname=latency_fs,subtype=latency_fs";
  char* fuse_argv[] = {program, options_flag, options, nullptr};
  fuse_args args = FUSE_ARGS_INIT(3, fuse_argv);
  const fuse_lowlevel_ops ops = make_operations();
  int status = 1;
  fuse_session* session = fuse_session_new(&args, &ops, sizeof ops, nullptr);
  if (session != nullptr) {
    if (fuse_set_signal_handlers(session) == 0) {
      if (fuse_session_mount(session, settings().mountpoint.c_str()) == 0) {
        fuse_loop_config* config = fuse_loop_cfg_create();
        fuse_loop_cfg_set_max_threads(config, 1024);
        fuse_loop_cfg_set_idle_threads(config, 128);
        // The loop ends with the number of the signal that stopped it, or
        // a negative error.
        status = fuse_session_loop_mt(session, config) < 0 ? 1 : 0;
        fuse_loop_cfg_destroy(config);
        fuse_session_unmount(session);
      }
      fuse_remove_signal_handlers(session);
    }
    fuse_session_destroy(session);
  }
  fuse_opt_free_args(&args);

  write_counts();
  stop_counts.store(true);
  pthread_kill(counts_thread.native_handle(), SIGUSR1);
  counts_thread.join();
  return status;
}
