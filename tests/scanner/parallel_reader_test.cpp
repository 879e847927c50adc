#include "quorvane/scanner/parallel_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/parsers/parse_document.h"
#include "tests/parsers/package_builder.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/watchdog.h"

namespace quorvane::scanner {
namespace {

namespace fs = std::filesystem;
// A path as the walk hands it to the reader.
using Native = fs::path::string_type;
using testing::run_with_watchdog;
using testing::TempDir;

// Long enough for every test here under the slowest sanitizer; a pool that
// cannot stop ends the test program after it.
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

TEST(ParallelReader, GivesTheSequentialResultsInOrder) {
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
  run_with_watchdog(kLimit, [&] {
    for (size_t threads : {size_t{0}, size_t{1}, size_t{3}}) {
      ParallelReader reader(paths, threads);
      for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(reader.take(i), parsers::parse_document(paths[i])) << threads << " " << i;
      }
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

TEST(ParallelReader, MixedFolderMatchesASequentialRead) {
  TempDir dir;
  const std::vector<Native> paths = write_mixed_folder(dir);
  // Read in parallel first, so that the libraries' lazily built shared
  // state is first built on several threads at once.
  std::vector<std::vector<parsers::ParseResult>> parallel;
  run_with_watchdog(kLimit, [&] {
    for (size_t threads : {size_t{4}, size_t{2}}) {
      ParallelReader reader(paths, threads);
      parallel.emplace_back();
      for (size_t i = 0; i < paths.size(); ++i) parallel.back().push_back(reader.take(i));
    }
  });
  std::vector<parsers::ParseResult> expected;
  expected.reserve(paths.size());
  for (const Native& path : paths) expected.push_back(parsers::parse_document(path));
  // Each format gives a real result, not only failures.
  for (size_t i : {0, 3, 4, 5, 6}) EXPECT_EQ(expected[i].status, models::DIRECT) << paths[i];
  for (const std::vector<parsers::ParseResult>& results : parallel) {
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(results[i], expected[i]) << paths[i];
  }
}

TEST(ParallelReader, ReaderFailuresComeBackAtTheirPlace) {
  std::vector<Native> paths;
  paths.reserve(200);
  for (int i = 0; i < 200; ++i) paths.push_back(fs::path("file" + std::to_string(i)).native());
  const ParallelReader::Read read = [](const fs::path& path) {
    if (path.string().ends_with('7')) throw ValueError("cannot read " + path.string());
    parsers::ParseResult result;
    result.text = path.string();
    return result;
  };
  run_with_watchdog(kLimit, [&] {
    for (size_t threads : {size_t{0}, size_t{3}}) {
      ParallelReader reader(paths, threads, read, platform::start_thread);
      for (size_t i = 0; i < paths.size(); ++i) {
        if (i % 10 == 7) {
          EXPECT_THROW(reader.take(i), ValueError) << threads << " " << i;
        } else {
          EXPECT_EQ(reader.take(i).text, fs::path(paths[i]).string()) << threads << " " << i;
        }
      }
    }
    // Stopped with failures and results left untaken.
    ParallelReader abandoned(paths, 3, read, platform::start_thread);
    EXPECT_EQ(abandoned.take(0).text, fs::path(paths[0]).string());
  });
}

// The scan passes over a file it cannot classify; the reader holds only a
// window of results, so a result left behind must never stand in for a
// later file, and a jump past the window must not stall the workers.
TEST(ParallelReader, PassedOverIndicesNeitherStallNorLeakIntoLaterOnes) {
  std::vector<Native> paths;
  paths.reserve(1000);
  for (int i = 0; i < 1000; ++i) paths.push_back(fs::path("file" + std::to_string(i)).native());
  const ParallelReader::Read read = [](const fs::path& path) {
    parsers::ParseResult result;
    result.text = path.string();
    return result;
  };
  run_with_watchdog(kLimit, [&] {
    for (size_t threads : {size_t{0}, size_t{1}, size_t{3}}) {
      ParallelReader reader(paths, threads, read, platform::start_thread);
      for (size_t i = 0; i < paths.size(); i += (i % 7 == 3) ? 150 : 1 + i % 3) {
        EXPECT_EQ(reader.take(i).text, fs::path(paths[i]).string()) << threads << " " << i;
      }
    }
  });
}

// A worker still reading an index the consumer passed over finishes after a
// later index sharing its slot was stored: the late result must not take
// that slot.
TEST(ParallelReader, ALateResultOfAPassedOverIndexKeepsOutOfItsSlot) {
  std::vector<Native> paths;
  paths.reserve(200);
  for (int i = 0; i < 200; ++i) paths.push_back(fs::path(std::to_string(i)).native());
  std::atomic<bool> later_read{false};
  std::atomic<bool> slow_done{false};
  const ParallelReader::Read read = [&](const fs::path& path) {
    if (path == "40") {
      while (!later_read) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      slow_done = true;
    }
    if (path == "104") later_read = true;
    parsers::ParseResult result;
    result.text = path.string();
    return result;
  };
  run_with_watchdog(kLimit, [&] {
    ParallelReader reader(paths, 2, read, platform::start_thread);
    EXPECT_EQ(reader.take(0).text, "0");
    // Let the workers claim index 40 before the consumer passes over it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(reader.take(100).text, "100");
    while (!slow_done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(reader.take(104).text, "104");
    EXPECT_EQ(reader.take(199).text, "199");
  });
}

TEST(ParallelReader, CarriesOnWhenThreadsCannotStart) {
  TempDir dir;
  std::vector<Native> paths;
  paths.reserve(150);
  for (int i = 0; i < 150; ++i) {
    paths.push_back(dir.write(std::to_string(i) + ".txt", "text " + std::to_string(i)));
  }
  run_with_watchdog(kLimit, [&] {
    // None, and two of four: the scan goes on with the threads there are.
    for (size_t allowed : {size_t{0}, size_t{2}}) {
      ParallelReader reader(paths, 4, parsers::parse_document, failing_after(allowed));
      for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(reader.take(i), parsers::parse_document(paths[i])) << allowed << " " << i;
      }
    }
  });
}

TEST(ParallelReader, StopsCleanlyWhenNotDrained) {
  TempDir dir;
  std::vector<Native> paths;
  paths.reserve(500);
  for (int i = 0; i < 500; ++i) paths.push_back(dir.write(std::to_string(i) + ".txt", "x"));
  run_with_watchdog(kLimit, [&] {
    ParallelReader reader(paths, 2);
    EXPECT_EQ(reader.take(0).status, models::DIRECT);
  });
}

}  // namespace
}  // namespace quorvane::scanner
