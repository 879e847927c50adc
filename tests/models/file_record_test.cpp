/*
 * Checks how a FileRecord is built from a path, a root and file metadata, and how it is turned
 * into an ordered list of fields. Name and path rules are tested with tables of literal strings,
 * while size, modification time and missing files are tested on a real temporary directory. The
 * fixture saves the process-wide time zone before a test and puts it back afterwards. A time test
 * must choose its zone before it builds the record, because the record stores the time as finished
 * text.
 */
#include "quorvane/models/file_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <ctime>

#include "quorvane/errors.h"
#include "tests/support/temp_dir.h"

namespace quorvane::models {
namespace {

using testing::TempDir;

// The last dot splits a name only when something stands on both sides of it: "archive.tar.gz"
// gives ".gz" and "archive.tar", while "ends." and ".bashrc" keep the whole name as stem and get
// the placeholder extension. Lower-casing covers more than ASCII, and "İ" becomes two code points,
// so an extension can grow.
TEST(Extension, SuffixRule) {
  struct Case {
    const char* name;
    const char* extension;
    const char* stem;
  } cases[] = {
      {"报告.DOCX", ".docx", "报告"},
      {"archive.tar.gz", ".gz", "archive.tar"},
      {"Makefile", "无扩展名", "Makefile"},
      {"ends.", "无扩展名", "ends."},
      {".bashrc", "无扩展名", ".bashrc"},
      {"a.b.", "无扩展名", "a.b."},
      {"Ä.ÖL", ".öl", "Ä"},
      {"x.İ", ".i\u0307", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extension_of(c.name), c.extension) << c.name;
    EXPECT_EQ(stem_of(c.name), c.stem) << c.name;
  }
}

// Sets the modification time of `path` to `seconds` + `microseconds`.
void set_mtime(const std::filesystem::path& path, time_t seconds, long microseconds) {
  // utimes takes the access time first and the modification time second; both get the same value
  // here.
  struct timeval times[2] = {{seconds, microseconds}, {seconds, microseconds}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

class FromPath : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // An unset TZ and an empty one both leave "" here, so had_tz_ is what tells them apart on
    // restore. The value is copied because a later setenv may invalidate getenv's pointer.
    saved_tz_ = tz ? tz : "";
    had_tz_ = tz != nullptr;
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", saved_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  void use_zone(const char* zone) {
    setenv("TZ", zone, 1);
    // Changing the variable alone is not enough: the C library keeps the zone rules it has loaded
    // until tzset reads TZ again.
    tzset();
  }
  std::string saved_tz_;
  bool had_tz_ = false;
  TempDir dir_;
};

TEST_F(FromPath, FillsFileFieldsAndKeepsTheRest) {
  const auto path = dir_.write("报告.DOCX", "12345");
  // Carries the caller's own classification into from_path, which must hand it on and add only
  // what the file itself tells.
  FileRecord fields;
  fields.category = "首批支持文档";
  fields.display_type = "Word";
  fields.scan_note = "note";
  const FileRecord r = FileRecord::from_path(path, dir_.path(), fields);
  EXPECT_EQ(r.file_name, "报告.DOCX");
  EXPECT_EQ(r.relative_path, "报告.DOCX");
  EXPECT_EQ(r.extension, ".docx");
  EXPECT_EQ(r.size_bytes, 5);
  EXPECT_EQ(r.category, "首批支持文档");
  EXPECT_EQ(r.scan_note, "note");
  EXPECT_EQ(r.scan_status, "已盘点");
  EXPECT_EQ(r.parse_status, "尚未解析");
  EXPECT_EQ(r.use_status, "尚未判断");
  EXPECT_EQ(r.priority, "");
  EXPECT_EQ(r.suggested_knowledge_base, "待确认资料");
}

TEST_F(FromPath, RelativePathUsesTheSeparator) {
  const auto path = dir_.write("a/b c/文件.txt", "x");
  const FileRecord r = FileRecord::from_path(path, dir_.path(), {});
  EXPECT_EQ(r.relative_path, "a/b c/文件.txt");
  EXPECT_EQ(r.file_name, "文件.txt");
}

// The relative path depends on the names only, however the two paths spell
// them: extra separators and "." are names' business, not the text's. An
// empty expectation is a ValueError.
TEST(FromStatus, RelativePathOfEverySpelling) {
  // The root is matched by whole components, so "/资料库" is not under "/资料" although the text is a
  // prefix. A path equal to its root has no relative path and fails too.
  const struct {
    const char* path;
    const char* root;
    const char* relative;
  } cases[] = {
      {"/资料/a/文件.txt", "/资料", "a/文件.txt"},
      {"/资料/a/文件.txt", "/资料/", "a/文件.txt"},
      {"/资料//a/文件.txt", "/资料", "a/文件.txt"},
      {"/资料/a//文件.txt", "/资料", "a/文件.txt"},
      {"/资料/a/文件.txt", "/资料//", "a/文件.txt"},
      {"/资料/./a/文件.txt", "/资料", "./a/文件.txt"},
      {"/文件.txt", "/", "文件.txt"},
      {"/资料库/文件.txt", "/资料", ""},
      {"/资料", "/资料", ""},
      {"/资料/", "/资料", ""},
  };
  // A default status is enough, since only the two path strings decide the result.
  const platform::FileStatus status;
  for (const auto& c : cases) {
    if (*c.relative == '\0') {
      EXPECT_THROW(FileRecord::from_status(c.path, c.root, status, {}), ValueError) << c.path;
    } else {
      EXPECT_EQ(FileRecord::from_status(c.path, c.root, status, {}).relative_path, c.relative)
          << c.path << " under " << c.root;
    }
  }
}

TEST_F(FromPath, ModificationTimeIsTruncatedLocalTimeWithOffset) {
  const auto path = dir_.write("t.txt", "x");
  use_zone("Asia/Shanghai");
  // 2024-03-05T06:07:09.73Z is 14:07:09.73 in Shanghai.
  set_mtime(path, 1709618829, 730000);
  // The 730000 microseconds are dropped; rounding 9.73 seconds would give :10.
  EXPECT_EQ(FileRecord::from_path(path, dir_.path(), {}).modified_at, "2024-03-05T14:07:09+08:00");
  use_zone("UTC");
  EXPECT_EQ(FileRecord::from_path(path, dir_.path(), {}).modified_at, "2024-03-05T06:07:09+00:00");
  // Summer time in force at that instant.
  use_zone("America/New_York");
  set_mtime(path, 1720000000, 0);  // 2024-07-03T09:46:40Z
  EXPECT_EQ(FileRecord::from_path(path, dir_.path(), {}).modified_at, "2024-07-03T05:46:40-04:00");
  use_zone("Asia/Kolkata");
  // The file still has the time set for New York: 09:46:40 UTC plus 5:30 is 15:16:40.
  EXPECT_EQ(FileRecord::from_path(path, dir_.path(), {}).modified_at, "2024-07-03T15:16:40+05:30");
}

TEST_F(FromPath, Failures) {
  EXPECT_THROW(FileRecord::from_path(dir_.path() / "gone.txt", dir_.path(), {}), FileNotFoundError);
  const auto path = dir_.write("a.txt", "x");
  // The file exists here, so the failure comes from the root not being its ancestor.
  EXPECT_THROW(FileRecord::from_path(path, dir_.path() / "elsewhere", {}), ValueError);
}

TEST_F(FromPath, LargeSizesFit) {
  const auto path = dir_.write("big.bin", "");
  // More than 32 bits can hold: cut to 32 bits, this size would read as 705,032,704.
  std::filesystem::resize_file(path, 5'000'000'000LL);  // sparse
  EXPECT_EQ(FileRecord::from_path(path, dir_.path(), {}).size_bytes, 5'000'000'000LL);
}

TEST(ToDict, FieldsInOrder) {
  FileRecord r;
  r.file_name = "a";
  r.size_bytes = 7;
  const auto dict = r.to_dict();
  // Stops the test on a wrong count, before the fixed indexes below could run past the end.
  ASSERT_EQ(dict.size(), 23u);
  EXPECT_EQ(dict.front().first, "file_name");
  EXPECT_EQ(dict[5].first, "size_bytes");
  EXPECT_EQ(std::get<int64_t>(dict[5].second), 7);
  EXPECT_EQ(dict[13].first, "parse_issue");
  EXPECT_EQ(dict.back().first, "suggested_knowledge_base");
  EXPECT_EQ(std::get<std::string>(dict.back().second), "待确认资料");
}

}  // namespace
}  // namespace quorvane::models
