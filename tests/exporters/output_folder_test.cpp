/*
 * Checks how a company or folder name becomes the path of a results folder. The name cleaning is
 * tested alone with a table, then the path building runs against real temporary directories. Times
 * are fixed epoch seconds, so the expected stamp can be computed beside the call. Building a path
 * creates nothing, which is why the collision test has to occupy each returned name itself before
 * asking for the next.
 */
#include "quorvane/exporters/output_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "quorvane/calendar/civil.h"
#include "quorvane/errors.h"
#include "quorvane/platform/platform.h"
#include "tests/support/temp_dir.h"

namespace quorvane::exporters {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Outer blanks go, the ideographic space U+3000 included, while inner ones stay. Each forbidden or
// control character becomes one underscore, so nine in a row give nine. Trailing dots and spaces
// are stripped in any mix, and a name with nothing left becomes 企业.
TEST(SanitizeFolderName, MakesANameEveryFileSystemTakes) {
  const struct {
    std::string value;
    std::string expected;
  } cases[] = {
      {"远山科技", "远山科技"},
      {"  远山 科技\u3000", "远山 科技"},
      {"   ", "企业"},
      {"", "企业"},
      {"A/B:C", "A_B_C"},
      {"<>:\"/\\|?*", "_________"},
      {"a\tb\x1f"
       "c",
       "a_b_c"},
      {"公司.. ", "公司"},
      {"公司. .", "公司"},
      {"...", "企业"},
      {"v1.0 最终版", "v1.0 最终版"},
      {std::string(80, 'a'), std::string(60, 'a')},
      {[] {
         // The limit counts characters, not bytes: 60 of these are kept although they take 180
         // bytes in UTF-8.
         std::string s;
         for (int i = 0; i < 80; ++i) s += "档";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 60; ++i) s += "档";
         return s;
       }()},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_folder_name(c.value), c.expected) << c.value;
}

// The time stamp of `epoch_seconds` as the output folder carries it.
std::string stamp(int64_t epoch_seconds) { return calendar::stamp_text(epoch_seconds); }

TEST(BuildOutputFolder, NamesAFreshFolderBesideTheScannedOne) {
  TempDir dir;
  const fs::path source = dir.mkdir("合同 资料");
  const fs::path parent = fs::weakly_canonical(dir.path());
  const int64_t now = 1700000000;
  const std::string ts = stamp(now);
  // No company and an empty one both fall back to the scanned folder's name; a blank one counts as
  // given and cleans to 企业.
  const struct {
    std::optional<std::string> company;
    std::string name;
  } cases[] = {
      {std::nullopt, "合同 资料"}, {"", "合同 资料"},          {"   ", "企业"},
      {"A/B:C", "A_B_C"},          {" 远山科技 ", "远山科技"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(build_output_folder(source, c.company, now),
              parent / platform::utf8_to_path("Quorvane结果_" + c.name + "_" + ts))
        << c.company.value_or("(none)");
  }
  // The folder is named, not created.
  EXPECT_FALSE(fs::exists(build_output_folder(source, std::nullopt, now)));
}

TEST(BuildOutputFolder, CountsUpWhileTheNameIsTaken) {
  TempDir dir;
  const fs::path source = dir.mkdir("资料");
  const int64_t now = 1700000000;
  const fs::path first = build_output_folder(source, "甲", now);
  fs::create_directory(first);
  const fs::path second = build_output_folder(source, "甲", now);
  EXPECT_EQ(second.filename(), platform::utf8_to_path(first.filename().string() + "_2"));
  // A file takes a name as much as a folder does.
  dir.write(platform::path_to_utf8(second.filename()), "x");
  const fs::path third = build_output_folder(source, "甲", now);
  EXPECT_EQ(third.filename(), platform::utf8_to_path(first.filename().string() + "_3"));
}

// The company passes the limit of 60 characters but takes 240 bytes. With the 15 bytes of
// "Quorvane结果_" and the next underscore that is 256, past the usual 255-byte limit even before the
// stamp. The failed lookup must not count as a taken name, or the counting would never end.
TEST(BuildOutputFolder, ANameTooLongForTheFileSystemIsAnErrorNotALoop) {
  TempDir dir;
  const fs::path source = dir.mkdir("资料");
  std::string company;
  for (int i = 0; i < 60; ++i) company += "\U00020000";  // four bytes each
  EXPECT_THROW(build_output_folder(source, company, 1700000000), OSError);
}

// A root has no file name to borrow, so without a company the fallback 企业 is used.
TEST(BuildOutputFolder, ARootIsItsOwnParent) {
  const fs::path root = fs::path("/").root_path();
  const fs::path folder = build_output_folder(root, std::nullopt, 1700000000);
  EXPECT_EQ(folder.parent_path(), root);
  EXPECT_EQ(platform::path_to_utf8(folder.filename()), "Quorvane结果_企业_" + stamp(1700000000));
  EXPECT_EQ(platform::path_to_utf8(build_output_folder(root, "乙", 1700000000).filename()),
            "Quorvane结果_乙_" + stamp(1700000000));
}

}  // namespace
}  // namespace quorvane::exporters
