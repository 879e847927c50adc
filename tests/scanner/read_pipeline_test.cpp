#include "quorvane/scanner/read_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/parsers/parse_document.h"
#include "quorvane/platform/platform.h"
#include "tests/parsers/package_builder.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/watchdog.h"

namespace quorvane::scanner {
namespace {

namespace fs = std::filesystem;
// A path as the walk hands it to the pipeline.
using Native = fs::path::string_type;
using testing::run_with_watchdog;
using testing::TempDir;

// Long enough for every test here under the slowest sanitizer; a pipeline
// that cannot stop ends the test program after it.
constexpr std::chrono::seconds kLimit{120};

platform::ThreadStarter failing_after(size_t allowed) {
  auto asked = std::make_shared<std::atomic<size_t>>(0);
  return [allowed, asked](std::function<void()> work) {
    if ((*asked)++ >= allowed) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(work));
  };
}

// The pipeline as the scan runs it: each file fetched with its bytes, then
// parsed from them.
struct FileStages {
  explicit FileStages(const std::vector<Native>& paths) : paths(paths) {}
  ReadPipeline::Fetch fetch() const {
    return [this](size_t i, const Reserve& reserve) {
      return fetch_file(paths[i], parsers::reads_content(paths[i]), reserve);
    };
  }
  ReadPipeline::Process process() const {
    return [this](size_t i, ScannedFile& file) {
      parsers::ParseResult parsed;
      if (file.read_error) {
        parsed = parsers::special_result("unreadable");
      } else if (file.content) {
        parsed = parsers::parse_from_source(paths[i], *file.content);
      } else {
        parsed = parsers::parse_document(paths[i]);
      }
      file.reading = FileReading{std::move(parsed), {}};
    };
  }
  const std::vector<Native>& paths;
};

// Shapes from none to many threads, with windows and budgets small enough
// to be reached.
std::vector<PipelineShape> shapes() {
  return {{0, 0, 256, uint64_t{256} << 20},
          {1, 1, 256, uint64_t{256} << 20},
          {8, 3, 4, 64},
          {32, 2, 256, uint64_t{256} << 20}};
}

TEST(ReadPipeline, GivesTheSequentialResultsInOrder) {
  TempDir dir;
  std::vector<Native> paths;
  for (int i = 0; i < 300; ++i) {
    // Mixed outcomes: readable, undecodable, unsupported, missing.
    const std::string name = "f" + std::to_string(i) + (i % 3 == 0 ? ".txt" : ".dat");
    if (i % 7 == 0) {
      paths.push_back(dir.path() / ("missing" + std::to_string(i) + ".txt"));
    } else {
      paths.push_back(dir.write(
          name, i % 5 == 0 ? std::string("\x80\x81\x82", 3) : "text " + std::to_string(i)));
    }
  }
  const FileStages stages(paths);
  run_with_watchdog(kLimit, [&] {
    for (const PipelineShape& shape : shapes()) {
      ReadPipeline pipeline(paths.size(), stages.fetch(), stages.process(), shape);
      for (size_t i = 0; i < paths.size(); ++i) {
        ScannedFile file = pipeline.take(i);
        if (i % 7 == 0) {
          EXPECT_FALSE(file.status) << i;
          EXPECT_TRUE(file.status_error) << i;
          continue;
        }
        ASSERT_TRUE(file.status) << i;
        EXPECT_EQ(file.status->size, platform::file_status(paths[i]).size) << i;
        EXPECT_FALSE(file.content) << "bytes outlive processing: " << i;
        EXPECT_EQ(file.reading->parsed, parsers::parse_document(paths[i]))
            << shape.fetch_threads << " " << i;
      }
    }
  });
}

// Processing in two halves, as documents handed to a reader process are:
// every file is finished, by the thread that started it, after at most one
// more start, and the results are those of processing at once.
TEST(ReadPipeline, FilesStartedInTwoHalvesFinishOnTheirThreadInOrder) {
  TempDir dir;
  std::vector<Native> paths;
  for (int i = 0; i < 200; ++i) {
    paths.push_back(dir.write("f" + std::to_string(i) + ".txt", "text " + std::to_string(i)));
  }
  const FileStages stages(paths);
  const ReadPipeline::Process process = stages.process();
  run_with_watchdog(kLimit, [&] {
    for (PipelineShape shape : shapes()) {
      shape.process_depth = 2;
      std::atomic<int> misplaced{0};
      const ReadPipeline::Start start = [&](size_t index, ScannedFile& file) {
        // Starts since this thread's last finish.
        thread_local int open = 0;
        if (++open > 2) ++misplaced;
        const std::thread::id starter = std::this_thread::get_id();
        return ReadPipeline::Finish([&, index, starter, &file = file] {
          if (std::this_thread::get_id() != starter) ++misplaced;
          --open;
          process(index, file);
        });
      };
      ReadPipeline pipeline(paths.size(), stages.fetch(), start, shape);
      for (size_t i = 0; i < paths.size(); ++i) {
        ScannedFile file = pipeline.take(i);
        ASSERT_TRUE(file.reading) << i;
        EXPECT_EQ(file.reading->parsed, parsers::parse_document(paths[i])) << i;
      }
      EXPECT_EQ(misplaced.load(), 0) << shape.process_threads;
    }
  });
}

// Files of every readable format, several of each, readable and damaged, so
// that the PDF, ZIP, XML and Unicode libraries all run on several threads
// at once.
std::vector<Native> write_mixed_folder(const TempDir& dir) {
  using testing::write_zip;
  std::vector<Native> paths;
  const auto zip = [&](const std::string& name, const std::vector<testing::ZipMember>& members) {
    paths.push_back(dir.path() / name);
    write_zip(paths.back(), members);
  };
  for (int copy = 0; copy < 4; ++copy) {
    const std::string n = std::to_string(copy);
    paths.push_back(
        dir.write("report" + n + ".pdf", testing::make_pdf({"quarterly report page one " + n,
                                                            "second page with the figures " + n})));
    paths.push_back(dir.write("scan" + n + ".pdf", testing::make_pdf({""})));
    paths.push_back(dir.write("broken" + n + ".pdf", "%PDF-1.4 nothing else"));
    // Chinese in a font that is not embedded: the PDF library loads its
    // shared character maps.
    paths.push_back(dir.path() / ("notice" + n + ".pdf"));
    fs::copy_file(fs::path(QUORVANE_SOURCE_DIR) / "tests/fixtures/cjk_font_not_embedded.pdf",
                  paths.back());
    zip("letter" + n + ".docx",
        testing::docx_members(
            "<w:p><w:r><w:t>通知正文第" + n +
            "段</w:t></w:r></w:p><w:tbl><w:tr>"
            "<w:tc><w:p><w:r><w:t>单元格</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"));
    zip("table" + n + ".xlsx",
        testing::xlsx_members(
            {{{"名单", testing::worksheet_xml(
                           "<row r=\"1\"><c t=\"inlineStr\"><is><t>标题</t></is></c></row>"
                           "<row r=\"2\"><c><v>1.5</v></c><c><f>A2*2</f><v>3</v></c>"
                           "<c t=\"inlineStr\"><is><t>ＡＢＣ</t></is></c></row>",
                           "<mergeCells><mergeCell ref=\"A1:C1\"/></mergeCells>")}}}));
    zip("slides" + n + ".pptx",
        testing::pptx_members({testing::slide_xml(testing::text_shape("第一页 " + n) +
                                                  testing::table_shape({{"甲", "乙"}})),
                               testing::slide_xml(testing::picture_shape())}));
    zip("damaged" + n + ".docx", {{"word/document.xml", "<w:document/>"}});
    paths.push_back(dir.write("notes" + n + ".txt", "纯文本说明 " + n));
    paths.push_back(dir.write("gbk" + n + ".md", "\xd6\xd0\xce\xc4"));
  }
  return paths;
}

TEST(ReadPipeline, MixedFolderMatchesASequentialRead) {
  TempDir dir;
  const std::vector<Native> paths = write_mixed_folder(dir);
  const FileStages stages(paths);
  // Read through the pipeline first, so that the libraries' lazily built
  // shared state is first built on several threads at once.
  std::vector<std::vector<parsers::ParseResult>> piped;
  run_with_watchdog(kLimit, [&] {
    for (const PipelineShape& shape : shapes()) {
      ReadPipeline pipeline(paths.size(), stages.fetch(), stages.process(), shape);
      piped.emplace_back();
      for (size_t i = 0; i < paths.size(); ++i) {
        piped.back().push_back(pipeline.take(i).reading->parsed);
      }
    }
  });
  std::vector<parsers::ParseResult> expected;
  expected.reserve(paths.size());
  for (const Native& path : paths) expected.push_back(parsers::parse_document(path));
  // Each format gives a real result, not only failures.
  for (size_t i : {0, 3, 4, 5, 6}) EXPECT_EQ(expected[i].status, models::DIRECT) << paths[i];
  for (const std::vector<parsers::ParseResult>& results : piped) {
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(results[i], expected[i]) << paths[i];
  }
}

TEST(ReadPipeline, HeldBytesStayWithinTheBudgetAndBytesAreDigested) {
  TempDir dir;
  std::vector<Native> paths;
  for (int i = 0; i < 60; ++i) {
    paths.push_back(dir.write(std::to_string(i) + ".txt", std::string(1000 + i, 'a')));
  }
  PipelineShape shape{16, 2, 256, 5000};
  std::atomic<uint64_t> held{0};
  std::atomic<uint64_t> most{0};
  std::atomic<int> digested{0};
  run_with_watchdog(kLimit, [&] {
    ReadPipeline pipeline(
        paths.size(),
        [&](size_t i, const Reserve& reserve) {
          ScannedFile file = fetch_file(paths[i], true, reserve);
          const uint64_t now = held += file.held_bytes;
          uint64_t seen = most;
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          if (file.digest) ++digested;
          return file;
        },
        [&](size_t, ScannedFile& file) {
          held -= file.held_bytes;
          // Only a file that was held counts against the budget.
          EXPECT_EQ(file.held_bytes != 0, file.content && file.content->held_bytes() != nullptr);
        },
        shape);
    for (size_t i = 0; i < paths.size(); ++i) pipeline.take(i);
  });
  EXPECT_LE(most.load(), shape.byte_budget);
  EXPECT_GT(digested.load(), 0);
}

// On a network share each open and read waits on the network: the number of
// files fetched at once is set by the fetching threads, not the cores.
TEST(ReadPipeline, FetchesAsManyFilesAtOnceAsItHasFetchingThreads) {
  std::atomic<int> in_flight{0};
  std::atomic<int> most{0};
  PipelineShape shape{16, 1, 256, uint64_t{1} << 20};
  run_with_watchdog(kLimit, [&] {
    ReadPipeline pipeline(
        64,
        [&](size_t, const Reserve&) {
          const int now = ++in_flight;
          int seen = most;
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          // Waits until many are in flight at once, or gives up after a
          // while: the count is what the test checks, not the time.
          for (int tries = 0; tries < 2000 && most < 16; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          --in_flight;
          return ScannedFile{};
        },
        [](size_t, ScannedFile&) {}, shape);
    for (size_t i = 0; i < 64; ++i) pipeline.take(i);
  });
  EXPECT_EQ(most.load(), 16);
}

// A fetch that never returns costs its file alone: it comes back timed out,
// the thread waiting in it is left behind and counted, and the others keep
// coming with the depth kept up. Fetches this fast are claimed in runs, so
// the stuck file holds up the files of its run behind it: they go to other
// threads, whether or not the consumer is told of progress while it waits.
TEST(ReadPipeline, AFetchThatNeverReturnsIsGivenUpOn) {
  for (const bool consumer_polls : {false, true}) {
    SCOPED_TRACE(consumer_polls ? "told of progress" : "not told of progress");
    struct Latch {
      std::mutex mutex;
      std::condition_variable opened;
      bool open = false;
    };
    auto latch = std::make_shared<Latch>();
    const auto fetch = [latch](size_t i, const Reserve&) {
      if (i % 50 == 5) {
        std::unique_lock<std::mutex> lock(latch->mutex);
        latch->opened.wait(lock, [&] { return latch->open; });
      }
      ScannedFile file;
      file.status = platform::FileStatus{static_cast<int64_t>(i), 0, 0, 0, false};
      return file;
    };
    platform::StuckCalls stuck;
    run_with_watchdog(kLimit, [&] {
      {
        // Long enough that no fetch that returns is given up on, however
        // loaded the machine.
        PipelineShape shape{4, 2, 64, 1 << 20, std::chrono::milliseconds(1000)};
        ReadPipeline pipeline(
            200, fetch, [](size_t, ScannedFile&) {}, shape, platform::start_thread, stuck);
        const ReadPipeline::WhileWaiting while_waiting =
            consumer_polls ? ReadPipeline::WhileWaiting([](size_t) {}) : nullptr;
        for (size_t i = 0; i < 200; ++i) {
          const ScannedFile file = pipeline.take(i, while_waiting);
          EXPECT_EQ(file.timed_out, i % 50 == 5) << i;
          if (!file.timed_out) {
            EXPECT_EQ(file.status->size, static_cast<int64_t>(i)) << i;
          }
        }
        EXPECT_EQ(stuck.count(), 4u);
      }
      // The calls return at last: the threads left behind end and are no
      // longer counted.
      {
        std::lock_guard<std::mutex> lock(latch->mutex);
        latch->open = true;
      }
      latch->opened.notify_all();
      while (stuck.count() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::lock_guard<std::mutex> lock(latch->mutex);
      latch->open = false;
    });
  }
}

TEST(ReadPipeline, FailuresComeBackAtTheirPlace) {
  const auto fetch = [](size_t i, const Reserve&) {
    if (i % 10 == 7) throw ValueError("cannot fetch " + std::to_string(i));
    ScannedFile file;
    file.held_bytes = 0;
    file.status = platform::FileStatus{static_cast<int64_t>(i), 0, 0, 0, false};
    return file;
  };
  const auto process = [](size_t i, ScannedFile&) {
    if (i % 10 == 3) throw KeyError("cannot process " + std::to_string(i));
  };
  run_with_watchdog(kLimit, [&] {
    for (const PipelineShape& shape : shapes()) {
      ReadPipeline pipeline(200, fetch, process, shape);
      for (size_t i = 0; i < 200; ++i) {
        if (i % 10 == 7) {
          EXPECT_THROW(pipeline.take(i), ValueError) << i;
        } else if (i % 10 == 3) {
          EXPECT_THROW(pipeline.take(i), KeyError) << i;
        } else {
          EXPECT_EQ(pipeline.take(i).status->size, static_cast<int64_t>(i)) << i;
        }
      }
    }
    // Stopped with failures and results left untaken.
    ReadPipeline abandoned(200, fetch, process, shapes()[2]);
    EXPECT_EQ(abandoned.take(0).status->size, 0);
  });
}

TEST(ReadPipeline, CarriesOnWhenThreadsCannotStart) {
  TempDir dir;
  std::vector<Native> paths;
  paths.reserve(150);
  for (int i = 0; i < 150; ++i) {
    paths.push_back(dir.write(std::to_string(i) + ".txt", "text " + std::to_string(i)));
  }
  const FileStages stages(paths);
  run_with_watchdog(kLimit, [&] {
    // None; some fetching threads and no processing one; all fetching
    // threads and one processing thread.
    for (size_t allowed : {size_t{0}, size_t{2}, size_t{9}}) {
      ReadPipeline pipeline(paths.size(), stages.fetch(), stages.process(), {8, 4, 16, 4096},
                            failing_after(allowed));
      for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(pipeline.take(i).reading->parsed, parsers::parse_document(paths[i]))
            << allowed << " " << i;
      }
    }
  });
}

TEST(ReadPipeline, StopsCleanlyWhenNotDrained) {
  TempDir dir;
  std::vector<Native> paths;
  paths.reserve(500);
  for (int i = 0; i < 500; ++i) paths.push_back(dir.write(std::to_string(i) + ".txt", "x"));
  const FileStages stages(paths);
  run_with_watchdog(kLimit, [&] {
    ReadPipeline pipeline(paths.size(), stages.fetch(), stages.process(), {32, 2, 64, 1 << 20});
    EXPECT_EQ(pipeline.take(0).reading->parsed.status, models::DIRECT);
  });
}

}  // namespace
}  // namespace quorvane::scanner
