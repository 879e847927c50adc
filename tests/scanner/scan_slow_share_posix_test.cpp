// Scanning a folder on a slow network share (a latency_fs mount): each
// file costs one open and one status request, a file whose open never
// answers costs only itself, a rescan of an unchanged folder opens no file,
// and a share that stops answering altogether ends the scan as a folder
// that cannot be found.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/parsers/parse_document.h"
#include "quorvane/scanner/scan_folder.h"
#include "tests/parsers/package_builder.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/slow_mount.h"
#include "tests/support/temp_dir.h"
#include "tests/support/watchdog.h"

namespace quorvane::scanner {
namespace {

namespace fs = std::filesystem;
using testing::run_with_watchdog;
using testing::SlowMount;
using testing::TempDir;

constexpr std::chrono::seconds kLimit{120};

// A small mixed folder: `per_folder` documents of each read kind and one
// file that is only listed, in each of `folders` folders.
int write_folder(const TempDir& dir, int folders, int per_folder) {
  int read_files = 0;
  for (int f = 0; f < folders; ++f) {
    const std::string folder = "部门" + std::to_string(f) + "/";
    for (int i = 0; i < per_folder; ++i) {
      const std::string stem = folder + "资料" + std::to_string(i);
      dir.write(stem + ".txt", "制度文本 " + std::to_string(f * 100 + i));
      dir.write(stem + ".pdf", testing::make_pdf({"Report " + std::to_string(f * 100 + i)}));
      testing::write_zip(
          dir.path() / (stem + ".docx"),
          testing::docx_members("<w:p><w:r><w:t>合同 " + std::to_string(i) + "</w:t></w:r></w:p>"));
      read_files += 3;
    }
    // Of a size no other file has, so the duplicate search need not read it.
    dir.write(folder + "照片.jpg", std::string(static_cast<size_t>(7000 + f), 'j'));
  }
  return read_files;
}

ScanOptions options_with_timeout(std::chrono::milliseconds timeout) {
  ScanOptions options;
  options.now = "2026-01-01T00:00:00+08:00";
  options.storage_timeout = timeout;
  return options;
}

TEST(ScanSlowShare, EachFileIsOpenedOnceAndReadInOneRequest) {
  TempDir source;
  const int read_files = write_folder(source, 3, 4);
  SlowMount mount(source.path(), {});
  if (!mount.available()) GTEST_SKIP() << mount.reason();
  run_with_watchdog(kLimit, [&] {
    const testing::RequestCounts before = mount.counts();
    const ScanResult shared = scan_folder(mount.root(), options_with_timeout({}));
    const testing::RequestCounts after = mount.counts();
    const auto requests = [&](const char* kind) {
      return testing::count_of(after, kind) - testing::count_of(before, kind);
    };
    ASSERT_EQ(shared.records.size(), static_cast<size_t>(read_files + 3));
    EXPECT_TRUE(shared.access_errors.empty());
    // Each file that is read is opened once and read in one request;
    // files only listed are not opened at all.
    EXPECT_EQ(requests("open"), read_files);
    EXPECT_EQ(requests("read"), read_files);
    // Names and attributes: the few the system itself asks for around an
    // open and a read, where resolving every file's path from the root
    // again, or asking for its status more than once, would cost several
    // times more.
    const int64_t files = read_files + 3;
    EXPECT_LE(requests("lookup") + requests("getattr"), 8 * files);

    // The same judgements as on the local disk.
    ScanResult local = scan_folder(source.path(), options_with_timeout({}));
    local.root = shared.root;
    EXPECT_EQ(shared, local);
  });
}

TEST(ScanSlowShare, ARescanOfAnUnchangedFolderOpensNoFile) {
  TempDir source;
  const int read_files = write_folder(source, 2, 2);
  // Two pictures of one size: the duplicate search needs their digests,
  // which the first scan reads and the rescan takes from the cache.
  source.write("相册/合影.jpg", std::string(9000, 'p'));
  source.write("相册/合影副本.jpg", std::string(9000, 'p'));
  TempDir cache;
  SlowMount mount(source.path(), {});
  if (!mount.available()) GTEST_SKIP() << mount.reason();
  run_with_watchdog(kLimit, [&] {
    ScanOptions options = options_with_timeout({});
    options.use_cache = true;
    options.cache_folder = cache.path();
    const ScanResult first = scan_folder(mount.root(), options);
    ASSERT_EQ(first.files_read, read_files);
    const testing::RequestCounts before = mount.counts();
    const ScanResult rescan = scan_folder(mount.root(), options);
    const testing::RequestCounts after = mount.counts();
    const auto requests = [&](const char* kind) {
      return testing::count_of(after, kind) - testing::count_of(before, kind);
    };
    EXPECT_EQ(rescan.files_read, 0);
    EXPECT_EQ(rescan.files_from_cache, read_files);
    EXPECT_EQ(requests("open"), 0);
    EXPECT_EQ(requests("read"), 0);
    EXPECT_EQ(rescan.records, first.records);
    EXPECT_EQ(rescan.knowledge_base_plans, first.knowledge_base_plans);
  });
}

TEST(ScanSlowShare, AFileAndAFolderThatNeverAnswerCostOnlyThemselves) {
  TempDir source;
  write_folder(source, 2, 3);
  source.write("部门1/卡住.docx", "never read");
  source.write("部门0/停滞/深处.txt", "never listed");
  testing::SlowMountOptions slow;
  slow.blocked = {"卡住.docx", "停滞"};
  SlowMount mount(source.path(), slow);
  if (!mount.available()) GTEST_SKIP() << mount.reason();
  run_with_watchdog(kLimit, [&] {
    const ScanResult shared =
        scan_folder(mount.root(), options_with_timeout(std::chrono::milliseconds(2000)));
    // The folder is met in the walk, the file in the reading after it.
    ASSERT_EQ(shared.access_errors.size(), 2u);
    EXPECT_NE(shared.access_errors[0].find("停滞"), std::string::npos);
    EXPECT_NE(shared.access_errors[1].find("卡住.docx"), std::string::npos);
    for (const std::string& error : shared.access_errors) {
      EXPECT_NE(error.find("timed out"), std::string::npos) << error;
    }

    fs::remove(source.path() / "部门1/卡住.docx");
    fs::remove_all(source.path() / "部门0/停滞");
    ScanResult local = scan_folder(source.path(), options_with_timeout({}));
    local.root = shared.root;
    EXPECT_EQ(shared.records, local.records);
    EXPECT_EQ(shared.knowledge_base_plans, local.knowledge_base_plans);
  });
}

TEST(ScanSlowShare, AShareThatStopsAnsweringEndsTheScanAsAMissingFolder) {
  TempDir source;
  // More files that never answer than calls may be left waiting.
  for (int i = 0; i < 40; ++i) {
    source.write("文件夹" + std::to_string(i) + "/卡住.docx", "never read");
  }
  testing::SlowMountOptions slow;
  slow.blocked = {"卡住.docx"};
  SlowMount mount(source.path(), slow);
  if (!mount.available()) GTEST_SKIP() << mount.reason();
  run_with_watchdog(kLimit, [&] {
    // A budget the listings, which do answer, stay well within also in a
    // sanitized build on a loaded machine: a listing past it would be an
    // access error of its folder rather than a call that never returns.
    // Read in this process, so that no reader process starts beside the
    // walk.
    ScanOptions options = options_with_timeout(std::chrono::milliseconds(500));
    options.read = parsers::parse_document;
    try {
      scan_folder(mount.root(), options);
      ADD_FAILURE() << "the scan did not fail";
    } catch (const FileNotFoundError& error) {
      EXPECT_EQ(std::string(error.what()), "找不到待体检文件夹：" + mount.root().string());
    }
  });
}

}  // namespace
}  // namespace quorvane::scanner
