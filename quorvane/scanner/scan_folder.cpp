#include "quorvane/scanner/scan_folder.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

#include "quorvane/analyzers/analyze_documents.h"
#include "quorvane/errors.h"
#include "quorvane/parsers/parse_document.h"
#include "quorvane/planner/plan_knowledge_bases.h"
#include "quorvane/platform/cache_folder.h"
#include "quorvane/platform/large_pages.h"
#include "quorvane/platform/os_error.h"
#include "quorvane/platform/parallel_for.h"
#include "quorvane/platform/platform.h"
#include "quorvane/platform/stuck_calls.h"
#include "quorvane/scanner/cached_reading.h"
#include "quorvane/scanner/classify.h"
#include "quorvane/scanner/collision_digests.h"
#include "quorvane/scanner/fetch_file.h"
#include "quorvane/scanner/file_reading.h"
#include "quorvane/scanner/folder_cache.h"
#include "quorvane/scanner/read_pipeline.h"
#include "quorvane/scanner/reader_process.h"
#include "quorvane/scanner/scanned_file.h"
#include "quorvane/text/unicode.h"

namespace quorvane::scanner {

namespace fs = std::filesystem;

namespace {

void report(const ScanOptions& options, const char* phase, int64_t current, int64_t total) {
  if (options.progress_callback) options.progress_callback(phase, current, total);
}

[[noreturn]] void throw_root_missing(const fs::path& root) {
  throw FileNotFoundError("找不到待体检文件夹：" + platform::path_to_utf8(root));
}

fs::path checked_root_now(const fs::path& folder) {
  fs::path root = platform::resolve_path(folder);
  std::error_code ec;
  const fs::file_status status = fs::status(root, ec);
  if (!fs::exists(status)) throw_root_missing(root);
  if (!fs::is_directory(status)) {
    throw NotADirectoryError("请选择文件夹，而不是文件：" + platform::path_to_utf8(root));
  }
  return root;
}

// The resolved root, checked where the check can be given up on: a folder
// on a share that does not answer is a folder that cannot be found.
fs::path checked_root(const fs::path& folder, platform::StuckCalls& stuck,
                      std::chrono::milliseconds timeout) {
  if (timeout.count() == 0) return checked_root_now(folder);
  try {
    return stuck.call_with_timeout<fs::path>([folder] { return checked_root_now(folder); }, timeout,
                                             folder);
  } catch (const TimeoutError&) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec);
    throw_root_missing(ec ? folder : absolute);
  }
}

// The failure text of a file whose bytes could not be had.
parsers::ParseResult failed_reading(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return parsers::special_result(parsers::failure_issue(error));
  }
}

// The reader processes a scan reads documents in: those it was given, or
// its own, started when the first document needs one, so that a scan whose
// documents all come from the scan cache starts none.
class ScanReaders {
 public:
  explicit ScanReaders(const ScanOptions& options) : options_(options), pool_(options.readers) {}

  // Whether documents are read in reader processes.
  bool enabled() const { return options_.parse_content && !options_.read; }

  // The pool, started on the first call. May be called from several threads.
  ReaderPool& pool() {
    std::call_once(started_, [this] {
      if (pool_) return;
      pool_ = std::make_shared<ReaderPool>(
          options_.reader_program.empty() ? default_reader_program() : options_.reader_program,
          options_.reader_budgets, ReaderPool::default_readers());
    });
    return *pool_;
  }

 private:
  const ScanOptions& options_;
  std::shared_ptr<ReaderPool> pool_;
  std::once_flag started_;
};

// Starts the reading of a fetched file, made where its kind is read: small
// plain text in this process, at once; documents and large plain text in a
// reader process, from the bytes fetched for it, whose reply the returned
// function takes.
ReadPipeline::Finish start_reading(const fs::path& path, ScannedFile& file,
                                   const ScanOptions& options, ScanReaders& readers) {
  if (file.from_cache) return {};
  if (options.read) {
    file.reading = read_and_summarize(path, options.read);
  } else if (file.read_error) {
    file.reading = read_and_summarize(
        path, [&file](const fs::path&) { return failed_reading(file.read_error); });
  } else if (!file.content) {
    file.reading = read_file_and_summarize(path, nullptr);
  } else if (!readers.enabled() || !reads_in_reader_process(path, file.content->size())) {
    file.reading = read_file_and_summarize(path, &*file.content);
  } else {
    ReaderPool& pool = readers.pool();
    std::shared_ptr<ReaderPool::Pending> pending = pool.send(path, &*file.content);
    return [&pool, pending = std::move(pending), &file] { file.reading = pool.receive(*pending); };
  }
  return {};
}

// The scan cache a scan with `options` uses, or nullptr; why it cannot be
// used goes to `log`.
std::shared_ptr<scan_cache::ScanCache> cache_for(const ScanOptions& options,
                                                 std::vector<std::string>& log) {
  if (!options.use_cache || !options.parse_content) return nullptr;
  const fs::path folder =
      options.cache_folder.empty() ? platform::cache_folder() : options.cache_folder;
  return scan_cache::ScanCache::open(folder, static_cast<int64_t>(platform::now_seconds()), log);
}

// Sorts by (relative path, file name), both case-folded, comparing code
// points; records with equal keys keep their order.
std::vector<models::FileRecord> sorted_records(std::vector<models::FileRecord> records) {
  std::vector<std::pair<std::string, std::string>> keys(records.size());
  platform::parallel_for(records.size(), [&](size_t i) {
    keys[i] = {text::casefold(records[i].relative_path), text::casefold(records[i].file_name)};
  });
  std::vector<size_t> order(records.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  keys = {};
  // Puts each record in its place by following the permutation's cycles, so
  // the records are never held twice.
  for (size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    models::FileRecord held = std::move(records[start]);
    size_t at = start;
    while (order[at] != start) {
      const size_t from = order[at];
      records[at] = std::move(records[from]);
      order[at] = at;
      at = from;
    }
    records[at] = std::move(held);
    order[at] = at;
  }
  return records;
}

}  // namespace

ScanResult scan_folder(const fs::path& folder, const ScanOptions& options) {
  // Calls left waiting on a share that stopped answering, over the whole
  // scan.
  platform::StuckCalls stuck;
  const fs::path root = checked_root(folder, stuck, options.storage_timeout);
  std::vector<std::string> log;
  std::shared_ptr<scan_cache::ScanCache> cache = cache_for(options, log);
  const scan_cache::ReadingKind reading_kind = current_reading_kind();
  ScanReaders readers(options);
  WalkOptions walking;
  walking.listing_timeout = options.storage_timeout;
  walking.stuck_calls = stuck;
  WalkResult walk = walk_folder(root, walking);
  if (stuck.storage_gone()) throw_root_missing(root);

  ScanResult result;
  result.root = root;
  result.skipped_system_files = walk.skipped;
  result.access_errors = std::move(walk.access_errors);
  result.log = std::move(log);

  const auto total = static_cast<int64_t>(walk.files.size());
  report(options, "正在盘点资料", 0, total);

  std::vector<models::FileRecord> records;
  std::vector<analyzers::AnalysisInput> inputs;
  // With reading, the analysis makes the records from the inputs.
  if (options.parse_content) {
    platform::reserve_with_large_pages(inputs, walk.files.size());
  } else {
    platform::reserve_with_large_pages(records, walk.files.size());
  }
  // Files are fetched and read on background threads ahead of this loop;
  // records, access errors and progress reports still happen here, in walk
  // order.
  // The fetching stage shares the listing: a fetch left waiting on the
  // storage may still read it after this function has returned.
  auto listing = std::make_shared<const WalkResult>(std::move(walk));
  const auto& files = listing->files;
  const bool parse = options.parse_content;
  PipelineShape shape;
  shape.process_threads = ReadPipeline::default_process_threads();
  // Each reading thread sends its next document before it takes the reply
  // to the one before, so its reader goes from one file to the next
  // without waiting for this process.
  shape.process_depth = 2;
  shape.fetch_timeout = options.storage_timeout;
  std::optional<ReadPipeline> pipeline;
  pipeline.emplace(
      files.size(),
      [listing, parse, folders = std::make_shared<FolderCache>(), cache, reading_kind](
          size_t index, const Reserve& reserve) {
        const fs::path path(listing->files[index]);
        const bool read = parse && parsers::reads_content(path);
        // A file that is not read is described by what its listing said,
        // where the listing says it (Windows), without asking again.
        // A file whose kind is not read gets its reading here, from its
        // name alone, so that it needs no processing stage.
        // It also takes the digest of its bytes an earlier scan made, kept
        // while the file is unchanged: the duplicate search needs it when
        // another file has its size, and would otherwise fetch the file
        // again.
        const auto unread = [&](ScannedFile file) {
          if (parse && file.status) {
            file.reading = read_file_and_summarize(path, nullptr);
            if (cache) file.digest = cached_digest(*cache, path, *file.status, reading_kind);
          }
          return file;
        };
        if (!read) {
          if (std::optional<platform::FileStatus> listed = listing->listed_status(index)) {
            ScannedFile file;
            file.status = listed;
            return unread(std::move(file));
          }
        }
        const std::shared_ptr<const platform::DirectoryHandle> folder =
            folders->get(path.parent_path());
        if (!read) return unread(fetch_file(path, false, reserve, folder.get()));
        if (cache) {
          if (std::optional<ScannedFile> cached =
                  cached_file(*cache, path, reading_kind, folder.get())) {
            return std::move(*cached);
          }
        }
        return fetch_file(path, true, reserve, folder.get());
      },
      ReadPipeline::Start([&files, &options, &readers, parse](
                              size_t index, ScannedFile& file) -> ReadPipeline::Finish {
        if (!parse || !file.status) return {};  // no reading, or no record to give it to
        return start_reading(fs::path(files[index]), file, options, readers);
      }),
      shape, platform::start_thread, stuck);
  // Files read so far, reported once each in order, 1, 2, ... total. While
  // a slow file holds up the records, the files finished after it count.
  int64_t reported = 0;
  const auto report_read = [&](int64_t read) {
    while (reported < std::min(read, total))
      report(options, "正在检查资料能否读取", ++reported, total);
  };
  const ReadPipeline::WhileWaiting while_waiting = [&](size_t finished) {
    report_read(static_cast<int64_t>(finished));
  };
  int64_t i = 0;
  for (const fs::path::string_type& native : files) {
    ++i;
    const fs::path path(native);
    try {
      ScannedFile file = pipeline->take(static_cast<size_t>(i - 1), while_waiting);
      if (file.timed_out) std::rethrow_exception(platform::timeout_error(path));
      const Classification kind = classify_file(path);
      models::FileRecord fields;
      fields.category = kind.category;
      fields.display_type = kind.display_type;
      fields.scan_note = kind.note;
      if (!file.status) std::rethrow_exception(file.status_error);
      if (parse) {
        FileReading& reading = *file.reading;
        if (file.from_cache) {
          ++result.files_from_cache;
        } else if (parsers::reads_content(path)) {
          ++result.files_read;
          // Only a reading of the file's bytes is kept: one that failed to
          // get them, or failed for a passing reason, may go otherwise next
          // time.
          if (cache && !file.read_error && worth_keeping(reading)) {
            cache->put(scan_cache::file_key(path, *file.status, reading_kind),
                       encode_cached(reading, file.digest));
          }
        }
        parsers::ParseResult& parsed = reading.parsed;
        fields.parse_status = parsed.status;
        fields.content_length = parsed.content_length;
        fields.document_scale = parsed.document_scale;
        fields.scale_unit = parsed.scale_unit;
        fields.parse_issue = parsed.issue;
        // The analysis makes the records from the inputs; keeping another
        // copy here would double the memory of every record.
        inputs.push_back(analyzers::AnalysisInput{
            native, models::FileRecord::from_status(path, root, *file.status, std::move(fields)),
            std::move(parsed), std::move(reading.summary), file.digest});
      } else {
        records.push_back(
            models::FileRecord::from_status(path, root, *file.status, std::move(fields)));
      }
    } catch (const OSError& error) {
      result.access_errors.push_back(platform::path_to_utf8(path) + ": " + error.what());
    } catch (const ValueError& error) {
      result.access_errors.push_back(platform::path_to_utf8(path) + ": " + error.what());
    }
    report_read(i);
    // Calls that never answered, one after another: the share is gone.
    if (stuck.storage_gone()) throw_root_missing(root);
  }

  // Every file is read: the stages and the walk's list are done with.
  pipeline.reset();
  listing.reset();
  // A share that went away while it was read gave its later files access
  // errors: the scan ends as for a folder that cannot be found.
  checked_root(root, stuck, options.storage_timeout);

  if (options.parse_content) {
    report(options, "正在查找重复资料和多个版本", total, total);
    const auto unreadable = digest_colliding_files(inputs, shape, stuck, cache);
    if (cache) cache->flush();
    analyzers::AnalysisOptions analysis{options.now};
    analysis.hash_bytes = [&unreadable](const fs::path& path) {
      if (unreadable.count(path.native()) != 0) {
        platform::throw_errno(EIO, path);  // its bytes could not be had: no byte signature
      }
      return analyzers::binary_hash(path);
    };
    records = analyzers::analyze_documents(inputs, analysis);
    report(options, "正在整理知识库建议", total, total);
    planner::PlanningResult planned = planner::plan_knowledge_bases(inputs, std::move(records));
    inputs = {};
    records = std::move(planned.records);
    result.knowledge_base_plans = std::move(planned.plans);
  }

  result.records = sorted_records(std::move(records));
  return result;
}

}  // namespace quorvane::scanner
