/*
 * Checks how files are put into groups: by equal bytes or equal normalized text into duplicate
 * groups, by title and folder into version groups. The hash functions come first, since duplicate
 * groups rest on their digests; then come the groupings, whose results are indexes into the
 * inputs, and the choice of the one file of a group to keep. An empty text hash means there is
 * nothing to compare and makes no files duplicates.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "quorvane/analyzers/content_hashes.h"
#include "quorvane/analyzers/duplicate_groups.h"
#include "quorvane/analyzers/text_summary.h"
#include "quorvane/analyzers/version_groups.h"
#include "quorvane/errors.h"
#include "quorvane/platform/platform.h"
#include "tests/analyzers/analysis_items.h"
#include "tests/support/temp_dir.h"

namespace quorvane::analyzers {
namespace {

using testing::Doc;
using testing::input;
using testing::on_disk;
using testing::TempDir;
using testing::with;

// Keeps the order of docs, so an index in an expected group is a position in the list given here.
std::vector<AnalysisInput> inputs(const std::vector<Doc>& docs) {
  std::vector<AnalysisInput> items;
  items.reserve(docs.size());
  for (const Doc& d : docs) items.push_back(input(d));
  return items;
}

constexpr const char* kLongText =
    "员工手册第一章总则第二章劳动合同第三章考勤";  // 21 content characters

// White space, the ideographic space included, is dropped before hashing, and letters are folded
// in case and width, so "A B C" hashes as "abc". Text of white space alone gives "" and not the
// digest of an empty string.
TEST(NormalizedTextHash, IgnoresWhiteSpaceCaseAndWidth) {
  const std::string h = normalized_text_hash("Quarterly 报告\n第一节");
  EXPECT_EQ(h.size(), 64u);
  EXPECT_EQ(normalized_text_hash("ＱＵＡＲＴＥＲＬＹ报告 第一节\u3000\r\n"), h);
  EXPECT_EQ(normalized_text_hash("quarterly报告第一节"), h);
  EXPECT_NE(normalized_text_hash("quarterly报告第二节"), h);
  EXPECT_EQ(normalized_text_hash(" \n\t\u3000"), "");
  EXPECT_EQ(normalized_text_hash(""), "");
  // SHA-256 of "abc".
  EXPECT_EQ(normalized_text_hash("A B C"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Malformed UTF-8 still hashes, the same way each time.
  EXPECT_EQ(normalized_text_hash("a\xff"), normalized_text_hash("a\xff"));
}

// Holds 64 lower-case hex digits or nothing. Upper case is refused, not folded, which leaves a
// digest only one spelling.
TEST(TextHash, KeepsSixtyFourHexDigitsOrNone) {
  const std::string digits = normalized_text_hash("abc");
  EXPECT_EQ(TextHash(digits).hex(), digits);
  EXPECT_NE(TextHash(normalized_text_hash("abd")), TextHash(digits));
  EXPECT_FALSE(TextHash(digits).empty());
  EXPECT_TRUE(TextHash("").empty());
  EXPECT_EQ(TextHash("").hex(), "");
  EXPECT_EQ(TextHash(), TextHash(""));
  EXPECT_NE(TextHash(digits), TextHash(""));
  // One digit too few, one too many, a letter past f, upper case, and zero bytes of the right
  // length.
  const std::string refused[] = {digits.substr(1), digits + "0", std::string(63, 'a') + "g",
                                 std::string(64, 'A'), std::string(64, '\0')};
  for (const std::string& hex : refused) {
    EXPECT_FALSE(TextHash::valid(hex)) << hex;
    EXPECT_THROW(TextHash{hex}, ValueError) << hex;
  }
}

TEST(BinaryHash, HashesBytesInPiecesAndReportsUnreadableFiles) {
  TempDir dir;
  EXPECT_EQ(binary_hash(dir.write("abc.bin", "abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Larger than one piece: the digest of the whole, not of the last piece.
  static_assert(kHashReadSize == 1 << 20);
  // 1048576 + 7 bytes take one full piece and a second one of 7 bytes.
  EXPECT_EQ(binary_hash(dir.write("big.bin", std::string(kHashReadSize + 7, 'x'))),
            "168ed845d93ef3ae56e43467533f949ba8cf344bede498a2e2e98c4258586bd7");
  // An empty file has a regular digest; it is find_duplicate_groups that keeps empty files apart.
  EXPECT_EQ(binary_hash(dir.write("empty.bin", "")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_THROW(binary_hash(dir.path() / "missing.bin"), FileNotFoundError);
  EXPECT_THROW(binary_hash(dir.mkdir("folder")), OSError);
}

// Texts are empty where only bytes should join files, and bytes differ where only text should, so
// a wrong group points to one kind of signature.
TEST(FindDuplicateGroups, Cases) {
  TempDir dir;
  const std::string report = "相同的字节内容 " + std::string(kLongText);
  // Same bytes in two folders.
  {
    const auto groups = find_duplicate_groups(inputs({
        on_disk(dir, "a/员工手册.docx", report, ""),
        on_disk(dir, "b/员工手册 - 副本.docx", report, ""),
        on_disk(dir, "c/其他.docx", "other bytes", ""),
    }));
    EXPECT_EQ(groups, (Groups{{0, 1}}));
  }
  // Same text apart from line breaks, spacing and case, different bytes.
  {
    const auto groups = find_duplicate_groups(inputs({
        on_disk(dir, "制度.docx", "docx bytes", "Employee Handbook 员工手册\n第一章 总则"),
        on_disk(dir, "制度.pdf", "pdf bytes", "employee   handbook员工手册 第一章总则"),
    }));
    EXPECT_EQ(groups, (Groups{{0, 1}}));
  }
  // A and B share bytes, B and C share text: one group.
  {
    const auto groups = find_duplicate_groups(inputs({
        on_disk(dir, "x/A.docx", "same bytes", "A的文本完全不同，内容足够长足够长足够长足够长"),
        on_disk(dir, "y/B.docx", "same bytes", kLongText),
        on_disk(dir, "z/unrelated.docx", "unrelated", "无关"),
        on_disk(dir, "z/C.pdf", "other", kLongText),
    }));
    // A and C share nothing directly; B ties them together, by bytes to A and by text to C. The
    // unrelated file at index 2 stays out.
    EXPECT_EQ(groups, (Groups{{0, 1, 3}}));
  }
  // Empty files never group by bytes; short texts never group by text.
  {
    Doc empty1 = on_disk(dir, "e1.txt", "", "");
    Doc empty2 = on_disk(dir, "e2.txt", "", "");
    Doc short1 = on_disk(dir, "s1.txt", "s1", "一二三四五六七八九十一二三四五六七八九");
    Doc short2 = on_disk(dir, "s2.txt", "s2", "一二三四五六七八九十一二三四五六七八九");
    short1.content_length = short2.content_length = 19;
    EXPECT_EQ(find_duplicate_groups(inputs({empty1, empty2, short1, short2})), Groups{});
    // content_length decides, not the text itself: the same two texts group once it reaches 20.
    short1.content_length = short2.content_length = 20;
    EXPECT_EQ(find_duplicate_groups(inputs({empty1, empty2, short1, short2})), (Groups{{2, 3}}));
  }
  // A file that vanished loses its byte signature only.
  {
    Doc gone = on_disk(dir, "gone.docx", "bytes", kLongText);
    // size_bytes keeps its value of 5, equal to twin's, so the file is still a candidate for
    // hashing. The failed read must not throw, and the text hash still joins the file to
    // text_twin.
    std::filesystem::remove(platform::utf8_to_path(gone.path));
    Doc twin = on_disk(dir, "twin.docx", "bytes", "");
    Doc text_twin = on_disk(dir, "text_twin.pdf", "pdf", kLongText);
    EXPECT_EQ(find_duplicate_groups(inputs({gone, twin})), Groups{});
    EXPECT_EQ(find_duplicate_groups(inputs({gone, twin, text_twin})), (Groups{{0, 2}}));
  }
  // Groups are ordered by their smallest member.
  {
    const auto groups = find_duplicate_groups(inputs({
        on_disk(dir, "1.bin", "X", ""),
        on_disk(dir, "2.bin", "Y", ""),
        on_disk(dir, "3.bin", "Y", ""),
        on_disk(dir, "4.bin", "X", ""),
    }));
    // The two Y files are neighbours, but the X group holds index 0 and so comes first.
    EXPECT_EQ(groups, (Groups{{0, 3}, {1, 2}}));
  }
}

TEST(FindDuplicateGroups, HashesOnlyFilesWhoseSizeAnotherFileShares) {
  // This hasher gives every file the same digest, so every file it is asked
  // about joins one group; files of a size no other file has must not be
  // asked about at all (nor opened: none of these paths exists).
  std::mutex mutex;
  // A multiset, so a file hashed twice would show up as well.
  std::multiset<std::string> hashed;
  const ByteHasher same_digest = [&](const std::filesystem::path& path) {
    const std::lock_guard<std::mutex> lock(mutex);
    hashed.insert(platform::path_to_utf8(path.filename()));
    return std::string(64, '0');
  };
  // The empty text leaves the digest as the only thing that can join these files.
  auto sized = [](std::string name, int64_t size) {
    return with(Doc{}, [&](Doc& d) {
      d.path = "/不存在/" + name;
      d.size_bytes = size;
      d.text = "";
    });
  };
  const auto groups = find_duplicate_groups(
      inputs({sized("a.bin", 5), sized("b.bin", 7), sized("c.bin", 5), sized("d.bin", 0),
              sized("e.bin", 0), sized("f.bin", 9), sized("g.bin", 5)}),
      same_digest);
  // Three files share size 5, while 7 and 9 occur once. Size 0 is left out although d.bin and
  // e.bin share it.
  EXPECT_EQ(hashed, (std::multiset<std::string>{"a.bin", "c.bin", "g.bin"}));
  EXPECT_EQ(groups, (Groups{{0, 2, 6}}));
}

// Scores are compared in turn, and a later one matters only at a tie in those before it: in the
// first two cases the winner is the older file. 10:00 at +08:00 is 02:00 UTC, so 03:00 UTC is
// newer despite its earlier clock reading. Paths are compared without regard to case: in byte
// order B comes before a, yet the file in B wins as the last.
TEST(ChoosePrimary, ScoresInOrder) {
  const Doc base = with(Doc{}, [](Doc& d) { d.path = "/资料/a/报告.docx"; });
  const Doc older = with(base, [](Doc& d) { d.modified_at = "2023-01-01T09:00:00+08:00"; });
  const struct {
    const char* what;
    std::vector<Doc> docs;
    size_t primary;
  } cases[] = {
      {"readable beats unreadable",
       {with(base, [](Doc& d) { d.status = models::SPECIAL; }), older},
       1},
      {"no copy mark beats a copy mark",
       {with(base, [](Doc& d) { d.path = "/资料/b/报告 COPY.docx"; }), older},
       1},
      {"newer wins", {older, base}, 1},
      {"the instant decides, not the wall clock",
       {with(base, [](Doc& d) { d.modified_at = "2024-01-01T10:00:00+08:00"; }),
        with(base, [](Doc& d) { d.modified_at = "2024-01-01T03:00:00+00:00"; })},
       1},
      {"longer text wins at equal times",
       {base, with(base, [](Doc& d) { d.content_length = 501; })},
       1},
      {"last relative path wins at equal lengths",
       {with(base, [](Doc& d) { d.path = "/资料/B/报告.docx"; }),
        with(base, [](Doc& d) { d.path = "/资料/a/报告.docx"; })},
       0},
      {"full tie: smaller index", {base, base}, 0},
  };
  for (const auto& c : cases) {
    const auto items = inputs(c.docs);
    EXPECT_EQ(choose_primary({0, 1}, items), c.primary) << c.what;
  }
}

// The key is the stem without version marks, separators and brackets, in lower case and plain
// width; explicit_marker tells whether a mark was found. Leftovers are expected: 会议纪要20240305
// loses 2024 and keeps 0305, 员工手册-最终版 loses 最终 and keeps 版, and 方案【终稿】 loses just its brackets and
// has no marker.
TEST(VersionTitleKey, WorkedExamples) {
  const struct {
    const char* stem;
    const char* key;
    bool marker;
  } cases[] = {
      {"员工手册v1", "员工手册", true},
      {"员工手册_v2.1", "员工手册", true},
      {"员工手册(定稿)", "员工手册", true},
      {"员工手册 2024-03-05", "员工手册", true},
      {"员工手册2024年3月5日版", "员工手册", true},
      {"员工手册第2版", "员工手册", true},
      {"员工手册 - 副本", "员工手册", true},
      {"员工手册V3（2026正式版）", "员工手册", true},
      {"员工手册", "员工手册", false},
      {"员工手册-最终版", "员工手册版", true},
      {"会议纪要20240305", "会议纪要0305", true},
      {"方案【终稿】", "方案终稿", false},
      {"Employee Handbook FINAL", "employeehandbook", true},
      {"ＲＥＰＯＲＴ　ｖ２", "report", true},
  };
  for (const auto& c : cases) {
    const VersionTitleKey key =
        version_title_key(platform::utf8_to_path(std::string("/资料/") + c.stem + ".docx"));
    EXPECT_EQ(key.key, c.key) << c.stem;
    EXPECT_EQ(key.explicit_marker, c.marker) << c.stem;
  }
}

// A group needs one folder, compared without case, one title key of at least three characters, a
// version marker, and names that differ by more than case. Equal texts make duplicates, not
// versions. Where no member has text the names suffice, but a single readable member beside an
// empty one gives no group.
TEST(FindVersionGroups, Cases) {
  // content_length stays at 500 even for empty texts, so the cases vary in path and text alone.
  auto doc = [](const char* path, const char* text) {
    return with(Doc{}, [&](Doc& d) {
      d.path = path;
      d.text = text;
    });
  };
  const struct {
    const char* what;
    std::vector<Doc> docs;
    Groups expected;
  } cases[] = {
      {"two versions in one folder",
       {doc("/资料/员工手册v1.docx", "第一版"), doc("/资料/员工手册v2.docx", "第二版")},
       {{0, 1}}},
      {"different folders",
       {doc("/资料/甲/员工手册v1.docx", "第一版"), doc("/资料/乙/员工手册v2.docx", "第二版")},
       {}},
      {"folders differ only in case",
       {doc("/资料/A/员工手册v1.docx", "第一版"), doc("/资料/a/员工手册v2.docx", "第二版")},
       {{0, 1}}},
      {"no marker",
       {doc("/资料/员工手册.docx", "第一版"), doc("/资料/员工手册.pdf", "第二版")},
       {}},
      {"key shorter than three",
       {doc("/资料/报告v1.docx", "甲"), doc("/资料/报告v2.docx", "乙")},
       {}},
      {"same text is a duplicate, not a version",
       {doc("/资料/员工手册v1.docx", "同样的内容"), doc("/资料/员工手册v2.docx", "同 样的内容")},
       {}},
      {"unreadable family",
       {doc("/资料/员工手册v1.docx", ""), doc("/资料/员工手册v2.docx", "")},
       {{0, 1}}},
      {"one readable member",
       {doc("/资料/员工手册v1.docx", "第一版"), doc("/资料/员工手册v2.docx", " ")},
       {}},
      {"names equal after case folding",
       {doc("/资料/Handbook V1.docx", "甲"), doc("/资料/handbook v1.docx", "乙")},
       {}},
      {"groups in order of their first member",
       {doc("/资料/制度汇编v1.docx", "甲"), doc("/资料/员工手册v1.docx", "甲"),
        doc("/资料/员工手册v2.docx", "乙"), doc("/资料/制度汇编v2.docx", "乙")},
       {{0, 3}, {1, 2}}},
  };
  for (const auto& c : cases) EXPECT_EQ(find_version_groups(inputs(c.docs)), c.expected) << c.what;
}

}  // namespace
}  // namespace quorvane::analyzers
