#include "quorvane/scanner/walk_folder.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/scanner/classify.h"

namespace quorvane::scanner {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// What the listing of one folder holds, sorted by the walk rules.
struct Listing {
  std::vector<fs::path::string_type> files;  // kept files, in listing order
  // Their listed status: empty when the listing gave none, else one per file.
  std::vector<std::optional<platform::FileStatus>> listed;
  int64_t skipped = 0;
  std::optional<std::string> error;  // the folder could not be listed
  std::exception_ptr failure;        // any other failure while listing it
  std::vector<fs::path> subfolders;  // kept sub-folders, in listing order
};

// One folder of the tree, from the listing that finds it until the walk has
// passed it. Held by shared pointers, because a thread left waiting in its
// listing may outlive the walk.
struct Folder {
  explicit Folder(fs::path folder_path) : path(std::move(folder_path)) {}

  const fs::path path;

  // Guarded by the walk's mutex. Only a queued folder may be taken for
  // listing; a listing given up on leaves its helper only `returned` to
  // call.
  enum class State { kQueued, kListing, kListed };
  State state = State::kQueued;
  std::thread::id lister;          // the helper listing it
  Clock::time_point started;       // when that listing began
  bool given_up = false;           // the listing ran out of time
  std::function<void()> returned;  // the lister calls it when given up on

  // Set under the mutex as the folder becomes listed; from then on the
  // caller's thread alone reads them.
  Listing listing;
  std::vector<std::shared_ptr<Folder>> children;  // its kept sub-folders
};

// The state the caller shares with its helpers, which may outlive the walk.
struct Shared {
  std::mutex mutex;
  std::condition_variable queued;    // a folder was queued, or the walk ends
  std::condition_variable listings;  // a listing began or ended
  // Folders to list, the next on top. An entry whose folder is no longer
  // queued (it was given up on, or taken as the wanted folder) is dropped
  // when met.
  std::vector<std::shared_ptr<Folder>> queue;
  // The folder the caller waits for, listed before any in the queue.
  std::shared_ptr<Folder> wanted;
  // Folders being listed by helpers, in the order their listings began.
  std::vector<std::shared_ptr<Folder>> in_flight;
  bool stopping = false;
};

bool ignored(const platform::DirectoryEntry& entry) {
  return entry.status ? should_ignore(entry.path, entry.status->attributes)
                      : should_ignore(entry.path);
}

// Lists `path` and sorts its entries into kept sub-folders, kept files and
// skipped entries, as the walk rules say. A listing failure becomes the
// error; any other failure is kept for the caller to rethrow. Uses nothing
// but its own copies, as it may run on after the walk has returned.
Listing list_folder(const fs::path& path) {
  Listing listing;
  try {
    std::vector<platform::DirectoryEntry> entries;
    try {
      entries = platform::list_directory(path);
    } catch (const OSError& error) {
      listing.error = error.what();
      return listing;
    }
    for (platform::DirectoryEntry& entry : entries) {
      if (!entry.is_directory) continue;
      if (entry.is_link || ignored(entry)) {
        ++listing.skipped;
      } else {
        listing.subfolders.push_back(std::move(entry.path));
      }
    }
    for (const platform::DirectoryEntry& entry : entries) {
      // Links to files and broken links are skipped without being counted.
      if (entry.is_directory || entry.is_link) continue;
      if (ignored(entry)) {
        ++listing.skipped;
        continue;
      }
      if (entry.status || !listing.listed.empty()) {
        listing.listed.resize(listing.files.size());
        listing.listed.push_back(entry.status);
      }
      listing.files.push_back(entry.path.native());
    }
  } catch (...) {
    listing.failure = std::current_exception();
  }
  return listing;
}

// The message of the error a folder given up on contributes.
std::string timeout_message(const fs::path& path) {
  try {
    std::rethrow_exception(platform::timeout_error(path));
  } catch (const std::exception& error) {
    return error.what();
  }
}

// Stores `listing` as `folder`'s and queues its sub-folders. Under the lock.
void publish(Shared& shared, Folder& folder, Listing listing) {
  folder.listing = std::move(listing);
  try {
    folder.children.reserve(folder.listing.subfolders.size());
    for (fs::path& path : folder.listing.subfolders) {
      folder.children.push_back(std::make_shared<Folder>(std::move(path)));
    }
    // Reversed, so the first sub-folder is listed first, as the walk
    // reaches it first.
    shared.queue.insert(shared.queue.end(), folder.children.rbegin(), folder.children.rend());
  } catch (...) {
    // Out of memory: the caller rethrows when it reaches this folder.
    folder.listing.failure = std::current_exception();
  }
  folder.listing.subfolders = {};
  folder.state = Folder::State::kListed;
  shared.listings.notify_all();
  if (!folder.children.empty()) shared.queued.notify_all();
}

// The next folder to list, or nothing when the walk ends. Under the lock.
std::shared_ptr<Folder> take(Shared& shared, std::unique_lock<std::mutex>& lock) {
  for (;;) {
    shared.queued.wait(
        lock, [&shared] { return shared.stopping || shared.wanted || !shared.queue.empty(); });
    if (shared.stopping) return nullptr;
    std::shared_ptr<Folder> folder;
    if (shared.wanted) {
      folder = std::exchange(shared.wanted, nullptr);
    } else {
      folder = std::move(shared.queue.back());
      shared.queue.pop_back();
    }
    if (folder->state == Folder::State::kQueued) return folder;
  }
}

// A helper thread: lists queued folders until the walk ends, or until a
// listing of its own is given up on; it has then been replaced and only
// reports that its call has returned.
void help(const std::shared_ptr<Shared>& shared) {
  std::unique_lock<std::mutex> lock(shared->mutex);
  for (;;) {
    std::shared_ptr<Folder> folder = take(*shared, lock);
    if (!folder) return;
    folder->state = Folder::State::kListing;
    folder->lister = std::this_thread::get_id();
    folder->started = Clock::now();
    shared->in_flight.push_back(folder);
    // The caller times this listing from now.
    shared->listings.notify_all();
    const fs::path path = folder->path;
    lock.unlock();
    Listing listing = list_folder(path);
    lock.lock();
    if (folder->given_up) {
      folder->returned();
      return;
    }
    std::erase(shared->in_flight, folder);
    publish(*shared, *folder, std::move(listing));
  }
}

// The walk of one tree. The caller's thread passes the folders in walk order
// (pre-order, depth first, sub-folders in listing order) and appends what
// each holds to the result; helper threads list the folders ahead of it,
// the one it waits for first. Listing order among threads therefore never
// shows in the result. Only the caller's thread gives up on listings.
class Walk {
 public:
  explicit Walk(const WalkOptions& options)
      : listings_(std::max<size_t>(options.listings, 1)),
        timeout_(options.listing_timeout),
        stuck_(options.stuck_calls),
        starter_(options.starter),
        shared_(std::make_shared<Shared>()) {}
  ~Walk() { stop(); }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  WalkResult run(const fs::path& root);

 private:
  void start_helpers(size_t count);
  void await(const std::shared_ptr<Folder>& folder);
  // Gives up on the listing in flight the longest: its folder gets the
  // timed-out error and its helper is left behind. Under the lock.
  void give_up_oldest();
  void give_up_overdue();  // under the lock
  void stop_listing();     // under the lock
  void replace_given_up();
  static void pass(Folder& folder, WalkResult& result, std::vector<std::shared_ptr<Folder>>& ahead);
  void stop();

  const size_t listings_;
  const std::chrono::milliseconds timeout_;
  platform::StuckCalls stuck_;
  const platform::ThreadStarter starter_;
  const std::shared_ptr<Shared> shared_;
  // The helpers not given up on; only the caller's thread touches these.
  std::vector<std::thread> helpers_;
  std::vector<std::thread::id> given_up_;  // helpers to let go of
};

void Walk::start_helpers(size_t count) {
  platform::start_threads(
      helpers_, count, [shared = shared_] { help(shared); }, starter_);
}

void Walk::give_up_oldest() {
  const std::shared_ptr<Folder> folder = std::move(shared_->in_flight.front());
  shared_->in_flight.erase(shared_->in_flight.begin());
  folder->given_up = true;
  folder->returned = stuck_.leave();
  given_up_.push_back(folder->lister);
  folder->listing = Listing();
  folder->listing.error = timeout_message(folder->path);
  folder->state = Folder::State::kListed;
}

void Walk::give_up_overdue() {
  const Clock::time_point now = Clock::now();
  while (timeout_.count() > 0 && !shared_->stopping && !shared_->in_flight.empty() &&
         now - shared_->in_flight.front()->started >= timeout_) {
    give_up_oldest();
    if (stuck_.storage_gone()) stop_listing();
  }
}

void Walk::stop_listing() {
  shared_->stopping = true;
  while (!shared_->in_flight.empty()) give_up_oldest();
  shared_->queue.clear();
  shared_->wanted.reset();
  shared_->queued.notify_all();
}

void Walk::replace_given_up() {
  if (given_up_.empty()) return;
  for (const std::thread::id id : given_up_) {
    const auto helper =
        std::find_if(helpers_.begin(), helpers_.end(),
                     [id](const std::thread& thread) { return thread.get_id() == id; });
    if (helper == helpers_.end()) continue;
    helper->detach();
    helpers_.erase(helper);
  }
  const size_t replacements = given_up_.size();
  given_up_.clear();
  // Only the caller's thread sets `stopping`, so it may read it unlocked.
  if (!shared_->stopping) start_helpers(replacements);
}

void Walk::await(const std::shared_ptr<Folder>& folder) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  for (;;) {
    if (folder->state == Folder::State::kListed) break;
    if (!shared_->stopping && stuck_.storage_gone()) {
      stop_listing();
      continue;
    }
    if (shared_->stopping) {
      // Nothing more is listed: the folder is given up on without a call.
      folder->listing.error = timeout_message(folder->path);
      folder->state = Folder::State::kListed;
      break;
    }
    if (helpers_.empty()) {
      // No helper could be started: list it here, without a time limit.
      folder->state = Folder::State::kListing;
      lock.unlock();
      Listing listing = list_folder(folder->path);
      lock.lock();
      publish(*shared_, *folder, std::move(listing));
      break;
    }
    if (folder->state == Folder::State::kQueued && shared_->wanted != folder) {
      shared_->wanted = folder;
      shared_->queued.notify_one();
    }
    if (shared_->in_flight.empty() || timeout_.count() == 0) {
      shared_->listings.wait(lock);
    } else {
      shared_->listings.wait_until(lock, shared_->in_flight.front()->started + timeout_);
    }
    give_up_overdue();
    if (!given_up_.empty()) {
      lock.unlock();
      replace_given_up();
      lock.lock();
    }
  }
  lock.unlock();
  replace_given_up();
}

void Walk::pass(Folder& folder, WalkResult& result, std::vector<std::shared_ptr<Folder>>& ahead) {
  Listing& listing = folder.listing;
  if (listing.failure) std::rethrow_exception(listing.failure);
  if (listing.error) result.access_errors.push_back(std::move(*listing.error));
  result.skipped += listing.skipped;
  if (!listing.listed.empty() || !result.listed.empty()) {
    result.listed.resize(result.files.size());
    if (listing.listed.empty()) {
      result.listed.resize(result.files.size() + listing.files.size());
    } else {
      result.listed.insert(result.listed.end(), listing.listed.begin(), listing.listed.end());
    }
  }
  result.files.insert(result.files.end(), std::make_move_iterator(listing.files.begin()),
                      std::make_move_iterator(listing.files.end()));
  ahead.insert(ahead.end(), std::make_move_iterator(folder.children.rbegin()),
               std::make_move_iterator(folder.children.rend()));
  listing = Listing();
  folder.children = {};
}

void Walk::stop() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // Listings still in flight (the walk ends with a failure) may never
    // return: they are left behind rather than waited for.
    stop_listing();
  }
  replace_given_up();
  // The helpers left are idle and end at once.
  for (std::thread& helper : helpers_) helper.join();
  helpers_.clear();
}

WalkResult Walk::run(const fs::path& root) {
  WalkResult result;
  // Storage already taken to be gone is not asked anything: the root gets
  // the timed-out error without a call.
  if (stuck_.storage_gone()) {
    result.access_errors.push_back(timeout_message(root));
    return result;
  }
  // The folders still to pass, the next on top: an explicit stack, so that
  // folders nested thousands of levels deep cannot exhaust the call stack.
  std::vector<std::shared_ptr<Folder>> ahead{std::make_shared<Folder>(root)};
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->queue.push_back(ahead.back());
  }
  // One helper for the root; the rest once there is more than one folder,
  // so a tree that is one folder costs one thread.
  start_helpers(1);
  bool widened = false;
  while (!ahead.empty()) {
    const std::shared_ptr<Folder> folder = std::move(ahead.back());
    ahead.pop_back();
    await(folder);
    if (!widened && !folder->children.empty() && !helpers_.empty()) {
      widened = true;
      if (helpers_.size() < listings_) start_helpers(listings_ - helpers_.size());
    }
    pass(*folder, result, ahead);
  }
  stop();
  return result;
}

}  // namespace

WalkResult walk_folder(const fs::path& root, const WalkOptions& options) {
  Walk walk(options);
  return walk.run(root);
}

}  // namespace quorvane::scanner
