/*
 * Exercises a folder scan from end to end on small trees built in a temporary folder, along with
 * the rules it rests on for classifying and ignoring names. Many tests pass a progress callback
 * that collects (phase, current, total) reports, then compare the reports and the sorted records
 * with fixed expectations. The callback is also a hook into the scan: one test deletes files from
 * it between the walk and the reading, and another uses it to release a reading that is held back.
 * Tests that need links, case-sensitive names or several processors skip themselves or lower their
 * expectations where the system lacks these.
 */
#include "quorvane/scanner/scan_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/parsers/parse_document.h"
#include "quorvane/scanner/classify.h"
#include "tests/support/system_features.h"
#include "tests/support/temp_dir.h"

namespace quorvane::scanner {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

using Report = std::tuple<std::string, int64_t, int64_t>;

// `relative` with the system's own separator, as records give it.
std::string native(std::string relative) {
  // Literals below are written with "/", which is already right on POSIX and becomes a backslash
  // on Windows. The cast is needed because preferred_separator is a wchar_t there.
  std::replace(relative.begin(), relative.end(), '/',
               static_cast<char>(fs::path::preferred_separator));
  return relative;
}

// Keeps the order of the records, so comparing the result with a list checks the sorting as well
// as which files were found.
std::vector<std::string> relative_paths(const ScanResult& result) {
  std::vector<std::string> out;
  for (const models::FileRecord& r : result.records) out.push_back(r.relative_path);
  return out;
}

// Mixed-case extensions such as .DOCX and .Md must match the table as their lower-case forms do.
// The third value is a note to the user, empty for the kinds whose text is read.
TEST(ClassifyFile, ExtensionTable) {
  struct Case {
    const char* name;
    Classification expected;
  } cases[] = {
      {"合同.DOCX", {"首批支持文档", "Word", ""}},
      {"a.pdf", {"首批支持文档", "PDF", ""}},
      {"说明.Md", {"首批支持文档", "文本", ""}},
      {"x.xls", {"待转换文档", "Excel（旧格式）", "建议转换为常用格式"}},
      {"data.CSV", {"其他业务文件", "表格数据", "第一版暂不读取正文"}},
      {"p.odp", {"其他业务文件", "开放演示文稿", "第一版暂不读取正文"}},
      {"Makefile", {"其他文件", "无扩展名文件", "需要人工确认文件类型"}},
      {"photo.jpg", {"其他文件", "其他", "第一版仅盘点，不读取正文"}},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_file(c.name), c.expected) << c.name;
}

// The paths lie in a folder that need not exist, so the name alone has to decide. Names such as
// Thumbs.db match whole and whatever their case, so thumbs.db.bak is kept. "~$" and ".~lock."
// count at the start of a name, so x~$y is kept.
TEST(ShouldIgnore, NamesAndPrefixes) {
  for (const char* name :
       {".git", ".DS_Store", "Thumbs.db", "DESKTOP.INI", "$RECYCLE.BIN",
        "System Volume Information", "__pycache__", "~$合同.docx", ".~lock.a.odt#"}) {
    EXPECT_TRUE(should_ignore(fs::path("/nowhere") / name)) << name;
  }
  for (const char* name : {"a.txt", "thumbs.db.bak", "x~$y", "lock.~lock."}) {
    EXPECT_FALSE(should_ignore(fs::path("/nowhere") / name)) << name;
  }
}

TEST(ShouldIgnore, ListedAttributesDecideWithoutTheDisk) {
  // Attributes as a listing gives them: only the hidden and system bits
  // count, and the name rules hold whatever the attributes.
  struct Case {
    const char* name;
    uint32_t attributes;
    bool ignored;
  } cases[] = {
      {"a.txt", 0, false},          {"a.txt", 0x2, true},        {"a.txt", 0x4, true},
      {"a.txt", 0x20 | 0x1, false}, {"a.txt", 0x10 | 0x2, true}, {"Thumbs.db", 0, true},
      {".git", 0x10, true},         {"合同.docx", 0x400, false},
  };
  for (const Case& c : cases) {
    // Either bit is enough, and other bits neither add to it nor cancel it: 0x10 | 0x2 is ignored
    // because of 0x2, while 0x20 | 0x1 has neither 0x2 nor 0x4 and is kept.
    EXPECT_EQ(should_ignore(fs::path("/nowhere") / c.name, c.attributes), c.ignored)
        << c.name << " " << c.attributes;
  }
}

TEST(ScanFolder, RootErrors) {
  TempDir dir;
  try {
    scan_folder(dir.path() / "missing");
    // Reached if nothing was thrown. An exception of another type passes the handler below and
    // fails the test as well.
    FAIL();
  } catch (const FileNotFoundError& e) {
    EXPECT_EQ(std::string(e.what()), "找不到待体检文件夹：" + (dir.path() / "missing").string());
  }
  const auto file = dir.write("a.txt", "x");
  try {
    scan_folder(file);
    FAIL();
  } catch (const NotADirectoryError& e) {
    EXPECT_EQ(std::string(e.what()), "请选择文件夹，而不是文件：" + file.string());
  }
}

TEST(ScanFolder, EmptyFolderReports) {
  TempDir dir;
  std::vector<Report> reports;
  ScanOptions options;
  options.progress_callback = [&](const std::string& p, int64_t c, int64_t t) {
    reports.emplace_back(p, c, t);
  };
  const ScanResult result = scan_folder(dir.path(), options);
  // The phases are reported even with nothing to do, so a caller sees the scan go through its
  // stages. With no files there is no report from the reading phase.
  EXPECT_EQ(reports, (std::vector<Report>{{"正在盘点资料", 0, 0},
                                          {"正在查找重复资料和多个版本", 0, 0},
                                          {"正在整理知识库建议", 0, 0}}));
  EXPECT_TRUE(result.records.empty());
  EXPECT_TRUE(result.access_errors.empty());
  EXPECT_TRUE(result.knowledge_base_plans.empty());
  EXPECT_EQ(result.total_files(), 0);
  EXPECT_EQ(result.total_size_bytes(), 0);
  EXPECT_TRUE(result.category_counts().empty());
}

TEST(ScanFolder, IgnoreRulesAndSkipCounter) {
  TempDir dir;
  dir.write("keep.txt", "hello");
  dir.write(".git/objects/a", "x");  // +1, however much it holds
  dir.write(".git/objects/b", "x");
  dir.write("$RECYCLE.BIN/x.txt", "x");           // +1
  dir.write("system volume information/y", "x");  // +1
  dir.write("~$合同.docx", "x");                  // +1
  dir.write(".~lock.a.odt#", "x");                // +1
  dir.write("Thumbs.db", "x");                    // +1
  dir.write("desktop.ini", "x");                  // +1
  dir.write(".DS_Store", "x");                    // +1
  dir.write("sub/thumbs.db/inner.txt", "x");      // a folder named thumbs.db: +1
  dir.write("target/t.txt", "x");
  // Links, where the system lets the test make them.
  std::error_code ec;
  fs::create_directory_symlink(dir.path() / "target", dir.path() / "dirlink", ec);  // +1
  // The error_code overload does not throw where links are refused, so the rest of the test still
  // runs there and expects one skip fewer.
  const bool links = !ec;
  if (links) {
    fs::create_symlink(dir.path() / "keep.txt", dir.path() / "filelink.txt");  // not counted
    fs::create_symlink(dir.path() / "nothing", dir.path() / "broken.txt");     // not counted
  }
  const ScanResult result = scan_folder(dir.path());
  EXPECT_EQ(result.skipped_system_files, links ? 10 : 9);
  // t.txt appears once, through its real folder: the link to that folder was skipped, not entered.
  // The linked and broken files give no record either.
  EXPECT_EQ(relative_paths(result), (std::vector<std::string>{"keep.txt", native("target/t.txt")}));
}

TEST(ScanFolder, WalkOrderFeedsProgressAndSortOrderIsCaseFolded) {
  TempDir dir;
  dir.write("合同/附件.docx", "x");
  dir.write("合同.docx", "x");
  dir.write("B.txt", "b");
  dir.write("a.txt", "a");
  dir.write("Sub/c.md", "c");
  std::vector<Report> reports;
  ScanOptions options;
  options.progress_callback = [&](const std::string& p, int64_t c, int64_t t) {
    reports.emplace_back(p, c, t);
  };
  const ScanResult result = scan_folder(dir.path(), options);
  // "." sorts before "/", so 合同.docx precedes the folder 合同.
  EXPECT_EQ(relative_paths(result),
            (std::vector<std::string>{"a.txt", "B.txt", native("Sub/c.md"), "合同.docx",
                                      native("合同/附件.docx")}));
  // One inventory report, five for the files read and two for the closing passes. It must be an
  // ASSERT because the lines below index up to 7.
  ASSERT_EQ(reports.size(), 8u);
  EXPECT_EQ(reports[0], Report("正在盘点资料", 0, 5));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(reports[i], Report("正在检查资料能否读取", i, 5));
  EXPECT_EQ(reports[6], Report("正在查找重复资料和多个版本", 5, 5));
  EXPECT_EQ(reports[7], Report("正在整理知识库建议", 5, 5));
}

// A slow first file does not hold progress up: the files finished after it
// are counted while it is read, each count reported once and in order.
TEST(ScanFolder, ProgressCountsFilesFinishedWhileASlowOneIsRead) {
  // hardware_concurrency may also return 0 when the number is unknown, and the test is skipped
  // then too.
  if (std::thread::hardware_concurrency() < 2) {
    GTEST_SKIP() << "跳过：单核机器上文件依次读取";
  }
  TempDir dir;
  dir.write("慢.txt", "慢");  // first in walk order: the folder's own file
  for (int i = 0; i < 8; ++i) dir.write("子/文件" + std::to_string(i) + ".txt", "正文");
  std::mutex mutex;
  std::condition_variable changed;
  bool slow_done = false;
  int64_t counted_while_slow = 0;
  std::vector<int64_t> counts;
  ScanOptions options;
  options.now = "2026-01-01T00:00:00+08:00";
  options.progress_callback = [&](const std::string& phase, int64_t current, int64_t) {
    // The callback and the reader may run on different threads, so the counters are shared under
    // this mutex.
    std::lock_guard<std::mutex> lock(mutex);
    if (phase != "正在检查资料能否读取") return;
    counts.push_back(current);
    if (!slow_done) counted_while_slow = current;
    changed.notify_all();
  };
  options.read = [&](const fs::path& path) {
    if (path.filename() == fs::path(u8"慢.txt")) {
      std::unique_lock<std::mutex> lock(mutex);
      // Waiting gives up the mutex, so the callback can record the other eight files meanwhile. If
      // progress were held up by this file, the wait would end after 20 seconds with a count below
      // 8 and the test would fail instead of hanging.
      changed.wait_for(lock, std::chrono::seconds(20), [&] { return counted_while_slow >= 8; });
      // Set before the slow file is finished, so its own report, the ninth, no longer changes
      // counted_while_slow.
      slow_done = true;
    }
    return parsers::parse_document(path);
  };
  scan_folder(dir.path(), options);
  EXPECT_EQ(counted_while_slow, 8);
  // Nine files in total, so a repeated, missing or swapped count shows up here.
  EXPECT_EQ(counts, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(ScanFolder, WalkIsDepthFirstWithFilesBeforeSubfolders) {
  TempDir dir;
  dir.write("z/deep/1.txt", "x");
  dir.write("z/2.txt", "x");
  dir.write("3.txt", "x");
  // Calls the walk directly, because the records of a scan are sorted and would not show its
  // order.
  const WalkResult walk = walk_folder(dir.path());
  ASSERT_EQ(walk.files.size(), 3u);
  EXPECT_EQ(walk.files[0], dir.path() / "3.txt");
  EXPECT_EQ(walk.files[1], dir.path() / "z/2.txt");
  EXPECT_EQ(walk.files[2], dir.path() / "z/deep/1.txt");
}

TEST(ScanFolder, NamesDifferingOnlyInCaseKeepWalkOrder) {
  TempDir dir;
  dir.write("Readme.txt", "1");
  dir.write("README.txt", "2");
  const WalkResult walk = walk_folder(dir.path());
  // Where case is ignored, the second write went to the same file and there is no tie to test.
  if (walk.files.size() == 1) GTEST_SKIP() << "跳过：此文件系统不区分名字的大小写";
  const ScanResult result = scan_folder(dir.path());
  ASSERT_EQ(result.records.size(), 2u);
  // Both names fold to the same sort key, so the sort must leave the two in the order the walk
  // gave them.
  EXPECT_EQ(result.records[0].file_name, fs::path(walk.files[0]).filename().string());
  EXPECT_EQ(result.records[1].file_name, fs::path(walk.files[1]).filename().string());
}

TEST(ScanFolder, FileVanishingAfterTheWalkBecomesAnAccessError) {
  // Plain text is read in this process, a document in a reader process.
  TempDir dir;
  const auto doomed = dir.write("doomed.txt", "x");
  const auto doomed_document = dir.write("doomed.docx", "PK");
  dir.write("kept.txt", "y");
  std::vector<Report> reports;
  ScanOptions options;
  options.progress_callback = [&](const std::string& p, int64_t c, int64_t t) {
    // This report comes when the walk has counted the files but none has been read, so the two
    // files are on the list and gone by the time they are opened.
    if (c == 0 && p == "正在盘点资料") {
      fs::remove(doomed);
      fs::remove(doomed_document);
    }
    reports.emplace_back(p, c, t);
  };
  const ScanResult result = scan_folder(dir.path(), options);
  EXPECT_EQ(relative_paths(result), std::vector<std::string>{"kept.txt"});
  ASSERT_EQ(result.access_errors.size(), 2u);
  for (const fs::path& path : {doomed, doomed_document}) {
    // Counted by prefix, since neither the order of the errors nor the system's own wording
    // matters here.
    EXPECT_EQ(std::ranges::count_if(result.access_errors,
                                    [&](const std::string& error) {
                                      return error.starts_with(path.string() + ": ");
                                    }),
              1)
        << path;
  }
  // Files that failed still count as checked: progress reaches 3 of 3 although one record remains.
  EXPECT_EQ(std::count(reports.begin(), reports.end(), Report("正在检查资料能否读取", 3, 3)), 1);
}

TEST(ScanFolder, InventoryOnlyKeepsDefaultsAndReportsNoPasses) {
  TempDir dir;
  dir.write("a.txt", "hello");
  std::vector<Report> reports;
  ScanOptions options;
  options.parse_content = false;
  options.progress_callback = [&](const std::string& p, int64_t c, int64_t t) {
    reports.emplace_back(p, c, t);
  };
  const ScanResult result = scan_folder(dir.path(), options);
  ASSERT_EQ(result.records.size(), 1u);
  const models::FileRecord& r = result.records[0];
  EXPECT_EQ(r.parse_status, "尚未解析");
  EXPECT_EQ(r.use_status, "尚未判断");
  EXPECT_EQ(r.priority, "");
  EXPECT_EQ(r.suggested_knowledge_base, "待确认资料");
  // A full scan of one file would give four reports: the inventory, the file and two closing
  // passes.
  EXPECT_EQ(reports.size(), 2u);
}

TEST(ScanFolder, CountsInOrderOfFirstOccurrence) {
  TempDir dir;
  dir.write("a.pdf", "x");
  dir.write("b.txt", "x");
  dir.write("c.pdf", "x");
  dir.write("d.jpg", "x");
  const ScanResult result = scan_folder(dir.path());
  // The records come in the order a.pdf, b.txt, c.pdf, d.jpg, so PDF leads with 2, and the types
  // seen once follow in the order they were met.
  EXPECT_EQ(result.type_counts(), (OrderedCounts{{"PDF", 2}, {"文本", 1}, {"其他", 1}}));
  EXPECT_EQ(result.category_counts(), (OrderedCounts{{"首批支持文档", 3}, {"其他文件", 1}}));
  EXPECT_EQ(result.total_size_bytes(), 4);
}

TEST(ScanFolder, InvalidUtf8NamesAreReadThroughTheirRealPath) {
#ifdef _WIN32
  GTEST_SKIP() << "跳过：Windows 的名字是 UTF-16，不存在无效 UTF-8 的名字";
#endif
  TempDir dir;
  const fs::path odd = dir.path() / std::string("bad\xff name.txt");
  dir.write(std::string("bad\xff name.txt"), "hello world");
  const ScanResult result = scan_folder(dir.path());
  ASSERT_EQ(result.records.size(), 1u);
  // The invalid byte is shown as U+FFFD, a name that does not exist on disk. The file can
  // therefore be read only if the scan keeps the real path apart from the displayed name.
  EXPECT_EQ(result.records[0].file_name, "bad\uFFFD name.txt");
  EXPECT_EQ(result.records[0].parse_status, "可直接解析");
  // "hello world" has eleven characters; the expected length leaves out the space.
  EXPECT_EQ(result.records[0].content_length, 10);
  EXPECT_TRUE(fs::exists(odd));
}

TEST(ScanFolder, FilesNestedPastThePathLimitAreRead) {
  if (testing::under_wine()) {
    GTEST_SKIP()
        << "跳过：Wine 下建立并遍历 2,500 层文件夹在 15 分钟内不能结束，只能在 Windows 上验证";
  }
  TempDir dir;
  // 2,500 levels: deeper than the longest path the system accepts, built
  // one step at a time from the current folder.
  const fs::path start = fs::current_path();
  fs::current_path(dir.path());
  for (int i = 0; i < 2500; ++i) {
    fs::create_directory("d");
    fs::current_path("d");
  }
  { std::ofstream("leaf.txt") << "x"; }
  // Going back matters because the current folder belongs to the whole process: later tests would
  // otherwise start inside a tree that is about to be deleted.
  fs::current_path(start);
  const ScanResult result = scan_folder(dir.path());
  // Walked, read and recorded like any other file.
  ASSERT_EQ(result.records.size(), 1u);
  EXPECT_TRUE(result.access_errors.empty());
  EXPECT_EQ(result.records[0].file_name, "leaf.txt");
  EXPECT_EQ(result.records[0].parse_status, models::DIRECT);
  // Each level adds "d" and a separator, so 2,500 levels make 5,000 characters before the file
  // name. A shortened path would fail here.
  EXPECT_GT(result.records[0].relative_path.size(), 2500u * 2);
  ASSERT_EQ(std::system(("rm -rf '" + (dir.path() / "d").string() + "'").c_str()), 0);
}

TEST(ScanFolder, RootIsResolved) {
  TempDir dir;
  dir.write("real/a.txt", "x");
  std::error_code ec;
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "alias", ec);
  if (ec) GTEST_SKIP() << testing::kNoSymlinks;
  // The root is itself a link, reached by a roundabout path. Unlike links met during the walk, it
  // is followed, and relative paths are taken from the folder it leads to.
  const ScanResult result = scan_folder(dir.path() / "alias" / ".." / "alias");
  EXPECT_EQ(result.root, fs::canonical(dir.path() / "real"));
  EXPECT_EQ(relative_paths(result), std::vector<std::string>{"a.txt"});
}

}  // namespace
}  // namespace quorvane::scanner
