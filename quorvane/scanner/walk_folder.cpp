#include "quorvane/scanner/walk_folder.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/scanner/classify.h"

namespace quorvane::scanner {

namespace fs = std::filesystem;

namespace {

// One folder of the tree, from the listing that finds it until the walk has
// passed it.
struct Folder {
  // Guarded by the walk's mutex. Only a queued folder may be taken for
  // listing; whoever takes it owns the fields below until it is listed.
  enum class State { kQueued, kListing, kListed };
  State state = State::kQueued;

  fs::path path;
  std::vector<fs::path::string_type> files;  // kept files, in listing order
  // Their listed status: empty when the listing gave none, else one per file.
  std::vector<std::optional<platform::FileStatus>> listed;
  int64_t skipped = 0;
  std::optional<std::string> error;  // the folder could not be listed
  std::exception_ptr failure;        // any other failure while listing it
  std::vector<fs::path> subfolders;  // kept sub-folders, in listing order
  std::vector<Folder*> children;     // the same as folders of the walk
};

bool ignored(const platform::DirectoryEntry& entry) {
  return entry.status ? should_ignore(entry.path, entry.status->attributes)
                      : should_ignore(entry.path);
}

// Lists `folder` and sorts its entries into kept sub-folders, kept files and
// skipped entries, as the walk rules say. A listing failure becomes the
// folder's error; any other failure is kept for the caller to rethrow.
void list_folder(Folder& folder) {
  try {
    std::vector<platform::DirectoryEntry> entries;
    try {
      entries = platform::list_directory(folder.path);
    } catch (const OSError& error) {
      folder.error = error.what();
      return;
    }
    for (platform::DirectoryEntry& entry : entries) {
      if (!entry.is_directory) continue;
      if (entry.is_link || ignored(entry)) {
        ++folder.skipped;
      } else {
        folder.subfolders.push_back(std::move(entry.path));
      }
    }
    for (const platform::DirectoryEntry& entry : entries) {
      // Links to files and broken links are skipped without being counted.
      if (entry.is_directory || entry.is_link) continue;
      if (ignored(entry)) {
        ++folder.skipped;
        continue;
      }
      if (entry.status || !folder.listed.empty()) {
        folder.listed.resize(folder.files.size());
        folder.listed.push_back(entry.status);
      }
      folder.files.push_back(entry.path.native());
    }
  } catch (...) {
    folder.failure = std::current_exception();
  }
}

// The walk of one tree. The caller's thread passes the folders in walk order
// (pre-order, depth first, sub-folders in listing order) and appends what
// each holds to the result; folders are listed ahead of it by helper
// threads, or by the caller itself when the folder it needs next has not
// been taken. Listing order among threads therefore never shows in the
// result.
class Walk {
 public:
  Walk() = default;
  ~Walk() { stop(); }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  WalkResult run(const fs::path& root, size_t listings, const platform::ThreadStarter& starter);

 private:
  Folder* new_folder(fs::path path);  // under the lock
  void publish(Folder& folder);       // under the lock
  void await(Folder& folder);
  void pass(Folder& folder, WalkResult& result, std::vector<Folder*>& ahead);
  void help();
  void stop();

  std::mutex mutex_;
  std::condition_variable queued_;  // a folder was queued, or the walk ends
  std::condition_variable listed_;  // a folder's listing ended
  // Every folder's storage; a deque keeps their addresses. Passed folders
  // are reused, so storage follows the folders met and not yet passed.
  std::deque<Folder> storage_;
  std::vector<Folder*> reusable_;
  // Folders to list, the next on top. An entry whose folder is no longer
  // queued (the caller took it, or it was passed) is dropped when met.
  std::vector<Folder*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};

Folder* Walk::new_folder(fs::path path) {
  Folder* folder = nullptr;
  if (reusable_.empty()) {
    folder = &storage_.emplace_back();
  } else {
    folder = reusable_.back();
    reusable_.pop_back();
  }
  folder->state = Folder::State::kQueued;
  folder->path = std::move(path);
  return folder;
}

void Walk::publish(Folder& folder) {
  try {
    folder.children.reserve(folder.subfolders.size());
    for (fs::path& path : folder.subfolders) folder.children.push_back(new_folder(std::move(path)));
    // Reversed, so the first sub-folder is listed first, as the walk
    // reaches it first.
    queue_.insert(queue_.end(), folder.children.rbegin(), folder.children.rend());
  } catch (...) {
    // Out of memory: the caller rethrows when it reaches this folder.
    folder.failure = std::current_exception();
  }
  folder.subfolders = {};
  folder.state = Folder::State::kListed;
  listed_.notify_all();
  if (!folder.children.empty()) queued_.notify_all();
}

void Walk::await(Folder& folder) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (folder.state == Folder::State::kQueued) {
    folder.state = Folder::State::kListing;
    lock.unlock();
    list_folder(folder);
    lock.lock();
    publish(folder);
    return;
  }
  listed_.wait(lock, [&folder] { return folder.state == Folder::State::kListed; });
}

void Walk::pass(Folder& folder, WalkResult& result, std::vector<Folder*>& ahead) {
  if (folder.failure) std::rethrow_exception(folder.failure);
  if (folder.error) result.access_errors.push_back(std::move(*folder.error));
  result.skipped += folder.skipped;
  if (!folder.listed.empty() || !result.listed.empty()) {
    result.listed.resize(result.files.size());
    if (folder.listed.empty()) {
      result.listed.resize(result.files.size() + folder.files.size());
    } else {
      result.listed.insert(result.listed.end(), folder.listed.begin(), folder.listed.end());
    }
  }
  result.files.insert(result.files.end(), std::make_move_iterator(folder.files.begin()),
                      std::make_move_iterator(folder.files.end()));
  ahead.insert(ahead.end(), folder.children.rbegin(), folder.children.rend());
  // Its storage is free for another folder. Its state stays "listed", so a
  // helper meeting a stale queue entry for it leaves it alone.
  folder.path = fs::path();
  folder.files = {};
  folder.listed = {};
  folder.skipped = 0;
  folder.error.reset();
  folder.children = {};
  std::lock_guard<std::mutex> lock(mutex_);
  reusable_.push_back(&folder);
}

void Walk::help() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Folder* folder = queue_.back();
    queue_.pop_back();
    if (folder->state != Folder::State::kQueued) continue;
    folder->state = Folder::State::kListing;
    lock.unlock();
    list_folder(*folder);
    lock.lock();
    publish(*folder);
  }
}

void Walk::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  // A helper ends once its current listing is done.
  for (std::thread& helper : helpers_) helper.join();
  helpers_.clear();
}

WalkResult Walk::run(const fs::path& root, size_t listings,
                     const platform::ThreadStarter& starter) {
  WalkResult result;
  // The folders still to pass, the next on top: an explicit stack, so that
  // folders nested thousands of levels deep cannot exhaust the call stack.
  std::vector<Folder*> ahead;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ahead.push_back(new_folder(root));
  }
  bool helped = false;
  while (!ahead.empty()) {
    Folder& folder = *ahead.back();
    ahead.pop_back();
    await(folder);
    // Helpers only once there is more than one folder: a tree that is one
    // folder costs no threads.
    if (!helped && !folder.children.empty() && listings > 1) {
      helped = true;
      platform::start_threads(
          helpers_, listings - 1, [this] { help(); }, starter);
    }
    pass(folder, result, ahead);
  }
  stop();
  return result;
}

}  // namespace

WalkResult walk_folder(const fs::path& root, size_t listings,
                       const platform::ThreadStarter& starter) {
  Walk walk;
  return walk.run(root, listings, starter);
}

}  // namespace quorvane::scanner
