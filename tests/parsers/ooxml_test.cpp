// The ZIP and XML layer under the OOXML readers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/parsers/ooxml/relationships.h"
#include "quorvane/parsers/ooxml/xml_reader.h"
#include "quorvane/parsers/ooxml/zip_archive.h"
#include "quorvane/parsers/parse_document.h"
#include "tests/parsers/package_builder.h"
#include "tests/support/temp_dir.h"

namespace quorvane::parsers {
namespace {

using ooxml::Ns;
using ooxml::XmlAttributes;
using ooxml::XmlName;
using ooxml::ZipArchive;
using testing::TempDir;
using testing::write_zip;
using testing::ZipMember;

// Drains a member through a buffer of `piece` bytes until a read returns 0. Errors from opening or
// reading pass to the caller, which the damage tests rely on.
std::string read_member(const ZipArchive& archive, const std::string& name, size_t piece) {
  ooxml::ZipMemberStream stream = archive.open(name);
  std::string all;
  std::vector<char> buffer(piece);
  size_t n = 0;
  while ((n = stream.read(buffer.data(), buffer.size())) > 0) all.append(buffer.data(), n);
  return all;
}

TEST(ZipArchive, ListsFindsAndStreamsMembers) {
  TempDir dir;
  const auto path = dir.path() / "a.zip";
  write_zip(path, {{"b.txt", "second"},
                   {"A/Part.xml", "first"},
                   {"big.bin", "<", "0123456789", 100'000, ">"},
                   {"stored.txt", "plain", {}, 0, {}, false}});
  // Members keep the order in which they were written, so the indexes below follow the list above.
  const ZipArchive archive(path);
  ASSERT_EQ(archive.size(), 4u);
  EXPECT_EQ(archive.name(0), "b.txt");
  EXPECT_EQ(archive.name(1), "A/Part.xml");
  EXPECT_EQ(archive.find("A/Part.xml"), 1u);
  EXPECT_EQ(archive.find("a/part.XML"), 1u);  // part names ignore ASCII case
  EXPECT_FALSE(archive.find("missing.xml"));
  EXPECT_THROW(archive.open("missing.xml"), KeyError);

  // Read in pieces smaller than the member, it comes out whole.
  const std::string big = read_member(archive, "big.bin", 1000);
  // One byte of head, 100,000 repetitions of ten bytes and one byte of tail.
  ASSERT_EQ(big.size(), 1'000'002u);
  EXPECT_EQ(big.substr(0, 11), "<0123456789");
  EXPECT_EQ(big.back(), '>');
  // Five bytes through a three-byte buffer need a full read and a partial one, here on a member
  // stored without compression.
  EXPECT_EQ(read_member(archive, "stored.txt", 3), "plain");
}

TEST(ZipArchive, FilesThatAreNoArchiveAreBadZipFiles) {
  TempDir dir;
  const auto valid = dir.path() / "valid.zip";
  write_zip(valid, {{"a.txt", "", "some text ", 1000}});
  const std::string bytes = testing::read_all(valid);
  std::string ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  ole += std::string(4096, '\0');
  std::string random;
  // A fixed formula instead of a random generator, so the bytes are the same on each run.
  for (int i = 0; i < 5000; ++i) random.push_back(static_cast<char>((i * 7919 + 13) % 251));

  // The two cut files lose the end of the archive, where the central directory and its closing
  // record stand. That record is at least 22 bytes long, so removing 10 bytes is enough to break
  // it.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"random", random},
      {"ole", ole},  // an encrypted Office file is an OLE container
      {"truncated", bytes.substr(0, bytes.size() / 2)},
      {"cut-directory", bytes.substr(0, bytes.size() - 10)},
  };
  for (const auto& [name, content] : cases) {
    const auto path = dir.write(name, content);
    // The constructor itself must throw; no member is opened here.
    EXPECT_THROW(ZipArchive{path}, BadZipFile) << name;
  }
  // A missing file is told apart from a damaged one.
  EXPECT_THROW(ZipArchive{dir.path() / "absent.zip"}, FileNotFoundError);
}

TEST(ZipArchive, DamagedMemberDataIsBadZipFile) {
  TempDir dir;
  const std::string text = "intact text of a member that will be damaged on disk";
  // Both storage methods are needed: stored bytes come out changed and only the checksum can tell,
  // while changed deflate data may already fail to decompress.
  for (const bool compress : {false, true}) {
    const auto path = dir.path() / (compress ? "deflated.zip" : "stored.zip");
    write_zip(path, {{"m.txt", "", text, 200, "", compress}});
    std::string bytes = testing::read_all(path);
    // Damage the middle of the member's data (it starts after the 30-byte
    // local header and the name).
    const size_t data_start = 30 + 5;
    // XOR with a nonzero value is certain to change the byte, whatever it was.
    bytes[data_start + 40] = static_cast<char>(bytes[data_start + 40] ^ 0x55);
    bytes[data_start + 41] = static_cast<char>(bytes[data_start + 41] ^ 0x55);
    const auto damaged = dir.write(compress ? "d1.zip" : "d2.zip", bytes);
    // Opening still succeeds, because the directory at the end of the file is untouched. The
    // damage shows only when the member is read.
    const ZipArchive archive(damaged);
    EXPECT_THROW(read_member(archive, "m.txt", 4096), BadZipFile) << compress;
  }
}

TEST(ZipArchive, MemberWithBadChecksumIsADamagedArchive) {
  // Stored members whose bytes on disk were changed after the checksum was
  // written. The change breaks the XML, or a value, before the member's end
  // where the checksum is checked; it is still a damaged archive.
  const auto stored = [](std::vector<ZipMember> members, const std::string& name) {
    // Storing the member keeps its XML as plain text in the file, where the loop below can find
    // and replace it. The list is taken by value, so the caller's members stay as they were.
    for (ZipMember& member : members) {
      if (member.name == name) member.compress = false;
    }
    return members;
  };
  const std::string sheet = testing::worksheet_xml(
      "<row r=\"1\"><c r=\"A1\"><v>12</v></c><c r=\"B1\" t=\"s\">"
      "<v>0</v></c></row>");
  const std::string strings = testing::kXmlDeclaration + "<sst xmlns=\"" + testing::kSpreadsheetNs +
                              "\"><si><t>共享文字</t></si></sst>";
  // The rows damage the XML structure, a number and plain text. Changing "abc" to "abd" leaves the
  // XML well formed, so only the checksum can reveal it.
  const struct {
    const char* name;
    std::vector<ZipMember> members;
    std::string original;
    std::string damaged;
  } cases[] = {
      {"broken-xml.docx",
       stored(testing::docx_members("<w:p><w:r><w:t>正文内容</w:t></w:r></w:p>"),
              "word/document.xml"),
       "</w:t>", "</w:x>"},
      {"changed-text.docx",
       stored(testing::docx_members("<w:p><w:r><w:t>text abc</w:t></w:r></w:p>"),
              "word/document.xml"),
       "abc", "abd"},
      {"broken-value.xlsx",
       stored(testing::xlsx_members({{{"S", sheet}}, strings}), "xl/worksheets/sheet1.xml"),
       "<v>12</v>", "<v>1x</v>"},
      {"broken-strings.xlsx",
       stored(testing::xlsx_members({{{"S", sheet}}, strings}), "xl/sharedStrings.xml"), "</si>",
       "</sx>"},
      {"broken-slide.pptx",
       stored(testing::pptx_members({testing::slide_xml(testing::text_shape("幻灯片"))}),
              "ppt/slides/slide1.xml"),
       "</a:t>", "<a:t>"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const auto intact = dir.path() / (std::string("intact-") + c.name);
    write_zip(intact, c.members);
    // Shows that the untouched package reads well, so the failure below can come only from the
    // replacement.
    ASSERT_EQ(parse_document(intact).status, models::DIRECT) << c.name;
    std::string bytes = testing::read_all(intact);
    // Searches the raw bytes of the whole archive and takes the first match, so `original` must
    // not occur earlier in the file.
    const size_t at = bytes.find(c.original);
    ASSERT_NE(at, std::string::npos) << c.name;
    bytes.replace(at, c.original.size(), c.damaged);
    const ParseResult result = parse_document(dir.write(c.name, bytes));
    EXPECT_EQ(result.status, models::SPECIAL) << c.name;
    // The parser may meet broken markup or a bad value first, but the issue must still name the
    // archive. Reporting that first error would blame the document's content for damage on disk.
    EXPECT_EQ(result.issue, "文件可能损坏或格式异常（BadZipFile）") << c.name;
  }
}

// Records what a handler is told, one line per event.
class Recorder : public ooxml::XmlHandler {
 public:
  // Logs local names without their prefix, and only two attributes: "v" without a namespace and
  // "id" in the relationships namespace. Another attribute would leave no trace in the log.
  void start_element(const XmlName& name, const XmlAttributes& attributes) override {
    log += "<" + std::string(name.local);
    if (const auto v = attributes.get(Ns::kNone, "v")) log += " v=" + std::string(*v);
    if (const auto id = attributes.get(Ns::kRelationships, "id"))
      log += " r:id=" + std::string(*id);
    log += ">";
  }
  void end_element(const XmlName& name) override { log += "</" + std::string(name.local) + ">"; }
  void characters(std::string_view text) override { log += text; }
  std::string log;
};

// Counts character data without keeping it.
class Counter : public ooxml::XmlHandler {
 public:
  void start_element(const XmlName&, const XmlAttributes&) override { ++elements; }
  void end_element(const XmlName&) override {}
  // Adds up bytes, not characters, and over several calls, since long text may arrive in pieces.
  void characters(std::string_view text) override { characters_seen += text.size(); }
  uint64_t elements = 0;
  uint64_t characters_seen = 0;
};

// Each call replaces the same x.zip, so one directory serves a whole table of cases. The log is
// returned only if parsing succeeds; otherwise the exception reaches the test.
std::string parse_to_log(const TempDir& dir, const std::string& xml) {
  const auto path = dir.path() / "x.zip";
  write_zip(path, {{"part.xml", xml}});
  const ZipArchive archive(path);
  Recorder recorder;
  ooxml::parse_xml_part(archive, "part.xml", recorder);
  return recorder.log;
}

TEST(XmlReader, NamespacesAndMarkupCompatibility) {
  TempDir dir;
  // Transitional and strict spellings meet; prefixed attributes carry their
  // namespace; only the first mc:Choice is read, in the block's place.
  const std::string xml =
      "<w:a xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main' "
      "xmlns:r='http://purl.oclc.org/ooxml/officeDocument/relationships' "
      "xmlns:mc='http://schemas.openxmlformats.org/markup-compatibility/2006'>"
      "<w:b v='1' r:id='rId7'>x&amp;y</w:b>"
      "<mc:AlternateContent><mc:Choice Requires='w14'><w:c>chosen</w:c></mc:Choice>"
      "<mc:Choice Requires='w15'><w:d>second</w:d></mc:Choice>"
      "<mc:Fallback><w:e>fallback</w:e></mc:Fallback></mc:AlternateContent>"
      "</w:a>";
  // The wrapper elements of the alternate block are not reported, so "c" appears as a direct child
  // of "a". The "id" is found although its namespace has the strict spelling, and "&amp;" arrives
  // decoded.
  EXPECT_EQ(parse_to_log(dir, xml), "<a><b v=1 r:id=rId7>x&y</b><c>chosen</c></a>");
}

// The outermost element counts as level one, so nested(n) is exactly n levels deep.
std::string nested(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<a>";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  return xml;
}

TEST(XmlReader, RefusesDamagedAndHostileXml) {
  TempDir dir;
  // A DOCTYPE is refused even when it declares nothing, as in "doctype-plain". Text without a root
  // element and an empty part are syntax errors too, not empty results.
  const std::pair<const char*, std::string> cases[] = {
      {"doctype", "<!DOCTYPE a [<!ENTITY e 'boom'>]><a>&e;</a>"},
      {"doctype-plain", "<?xml version='1.0'?><!DOCTYPE a><a/>"},
      {"laughs",
       "<!DOCTYPE a [<!ENTITY x 'xxxxxxxxxx'><!ENTITY y '&x;&x;&x;&x;&x;&x;'>]><a>&y;</a>"},
      {"mismatched", "<a><b></a>"},
      {"unfinished", "<a><b>"},
      {"undefined-entity", "<a>&nope;</a>"},
      {"not-xml", "just text"},
      {"empty", ""},
      {"too-deep", nested(ooxml::kMaxXmlDepth + 1)},
  };
  for (const auto& [name, xml] : cases) {
    EXPECT_THROW(parse_to_log(dir, xml), XmlSyntaxError) << name;
  }
  // Together with "too-deep" this pins the limit: the maximum itself passes and one level more
  // fails.
  EXPECT_NO_THROW(parse_to_log(dir, nested(ooxml::kMaxXmlDepth)));
}

TEST(XmlReader, LongTextStreamsButEndlessMarkupIsRefused) {
  TempDir dir;
  const auto path = dir.path() / "big.zip";
  const std::string block(4096, 'x');
  // Shifting by 12 divides by the block size of 4096. The extra 1024 blocks put the content 4 MiB
  // above the token limit.
  const uint64_t blocks = (ooxml::kMaxXmlTokenBytes >> 12) + 1024;
  // The same amount of data stands once as element text and once inside a single attribute value.
  write_zip(path, {{"text.xml", "<a><b>", block, blocks, "</b></a>"},
                   {"tag.xml", "<a><b v=\"", block, blocks, "\"/></a>"}});
  const ZipArchive archive(path);
  Counter counter;
  ooxml::parse_xml_part(archive, "text.xml", counter);
  // The whole text arrives although it is longer than the token limit, so that limit does not
  // apply to character data.
  EXPECT_EQ(counter.characters_seen, blocks * block.size());
  Counter refused;
  // A start tag cannot be reported before its last attribute is complete, so the parser would have
  // to hold all of it.
  EXPECT_THROW(ooxml::parse_xml_part(archive, "tag.xml", refused), XmlSyntaxError);
}

TEST(XmlReader, SizeLimitForPartsHeldInMemory) {
  TempDir dir;
  const auto path = dir.path() / "meta.zip";
  write_zip(path, {{"m.xml", "<a>", "<b/>", 1000, "</a>"}});
  const ZipArchive archive(path);
  Counter counter;
  // The part is 3 + 1000 × 4 + 4 = 4007 bytes long, which is over the first limit and under the
  // second. The limit is on the unpacked size, as repeated "<b/>" compresses to far less.
  EXPECT_THROW(ooxml::parse_xml_part(archive, "m.xml", counter, 1000), ValueError);
  EXPECT_NO_THROW(ooxml::parse_xml_part(archive, "m.xml", counter, 10'000));
}

TEST(XmlReader, HandlerExceptionsPassThrough) {
  class Thrower : public Counter {
   public:
    // Throws a type the XML layer itself would not use for bad markup, so the test can tell
    // whether it was converted on the way out.
    void start_element(const XmlName&, const XmlAttributes&) override { throw KeyError("k"); }
  };
  TempDir dir;
  const auto path = dir.path() / "t.zip";
  write_zip(path, {{"p.xml", "<a/>"}});
  const ZipArchive archive(path);
  Thrower thrower;
  EXPECT_THROW(ooxml::parse_xml_part(archive, "p.xml", thrower), KeyError);
}

TEST(Relationships, PartNamesResolveLikeUris) {
  // An empty source stands for the package itself. Relative targets start from the source's
  // folder: "../media/image%201.png" seen from ppt/slides gives "ppt/media/image 1.png". Steps
  // above the root are dropped, a backslash counts as a separator, and an invalid escape such as
  // "%zz" stays as written.
  const struct {
    const char* source;
    const char* target;
    const char* expected;
  } cases[] = {
      {"", "word/document.xml", "word/document.xml"},
      {"", "/xl/workbook.xml", "xl/workbook.xml"},
      {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl/workbook.xml", "/xl/worksheets/sheet2.xml", "xl/worksheets/sheet2.xml"},
      {"ppt/slides/slide1.xml", "../media/image%201.png", "ppt/media/image 1.png"},
      {"ppt/presentation.xml", "./slides/./slide1.xml", "ppt/slides/slide1.xml"},
      {"a/b.xml", "../../../x.xml", "x.xml"},
      {"xl/workbook.xml", "worksheets\\sheet3.xml", "xl/worksheets/sheet3.xml"},
      {"xl/workbook.xml", "bad%zzname.xml", "xl/bad%zzname.xml"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ooxml::resolve_part_name(c.source, c.target), c.expected) << c.target;
  }
  EXPECT_EQ(ooxml::relationships_part_name(""), "_rels/.rels");
  // The relationships of a part stand in a _rels folder beside it, under the part's full name plus
  // ".rels".
  EXPECT_EQ(ooxml::relationships_part_name("word/document.xml"), "word/_rels/document.xml.rels");
}

TEST(Relationships, ReadsRelationshipPartsAndFindsTheMainPart) {
  TempDir dir;
  const auto path = dir.path() / "r.zip";
  write_zip(path, {{"_rels/.rels",
                    testing::kXmlDeclaration + "<Relationships xmlns=\"" +
                        testing::kPackageRelationshipsNs +
                        "\"><Relationship Id=\"rId2\" Type=\"http://x/hyperlink\" "
                        "Target=\"http://example.invalid/a\" TargetMode=\"External\"/>"
                        "<Relationship Id=\"rId1\" "
                        "Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/"
                        "officeDocument\" Target=\"/word/document.xml\"/></Relationships>"}});
  const ZipArchive archive(path);
  // The last argument says whether the relationship part must exist.
  const auto relationships = ooxml::read_relationships(archive, "", true);
  ASSERT_EQ(relationships.size(), 2u);
  EXPECT_TRUE(relationships[0].external);
  // An external target is kept as written and not resolved to a part name.
  EXPECT_EQ(relationships[0].target, "http://example.invalid/a");
  // The main part is chosen by its type, not its position: it comes second here. The strict type
  // is accepted, and the leading slash of the target is gone.
  EXPECT_EQ(ooxml::main_part_name(archive), "word/document.xml");
  EXPECT_THROW(ooxml::relationship_by_id(relationships, "rId9"), KeyError);
  EXPECT_THROW(ooxml::relationship_by_id(relationships, "rId2"), KeyError);  // external
  // Without a relationship part the result is an empty list if it was optional and a KeyError if
  // it was required.
  EXPECT_TRUE(ooxml::read_relationships(archive, "word/document.xml", false).empty());
  EXPECT_THROW(ooxml::read_relationships(archive, "word/document.xml", true), KeyError);
}

TEST(Relationships, IndexFindsWhatTheSearchFinds) {
  // Repeated ids resolve to the first, external ones are left out: the
  // index and the search through the list agree.
  const std::vector<ooxml::Relationship> relationships = {
      {"rId1", "t/slide", "http://example.invalid/", true},
      {"rId1", "t/slide", "ppt/slides/a.xml"},
      {"rId2", "t/slide", "ppt/slides/b.xml"},
      {"rId2", "t/slide", "ppt/slides/c.xml"},
      {"rId3", "t/slide", "http://example.invalid/", true},
  };
  // The index leads back to the elements of the list, as the address comparison below shows, so
  // the list must outlive it.
  const ooxml::RelationshipIndex index = ooxml::index_by_id(relationships);
  for (const char* id : {"rId1", "rId2"}) {
    // Compares addresses, not contents, so that both lookups must pick the very same entry.
    EXPECT_EQ(&ooxml::relationship_by_id(index, id), &ooxml::relationship_by_id(relationships, id))
        << id;
  }
  // The external entry comes first in the list but does not block the internal one with the same
  // id.
  EXPECT_EQ(ooxml::relationship_by_id(index, "rId1").target, "ppt/slides/a.xml");
  // This id exists but only as an external entry, and fails just like the unknown id below.
  EXPECT_THROW(ooxml::relationship_by_id(index, "rId3"), KeyError);
  EXPECT_THROW(ooxml::relationship_by_id(index, "rId9"), KeyError);
}

TEST(ZipArchive, CaseInsensitiveLookupFindsTheFirstMember) {
  TempDir dir;
  const auto path = dir.path() / "case.zip";
  // The last two names differ only in case, so a lookup that ignores case has two candidates.
  write_zip(path, {{"a.xml", "0"}, {"X/y.xml", "1"}, {"x/Y.xml", "2"}});
  const ZipArchive archive(path);
  EXPECT_EQ(archive.find("x/Y.xml"), 2u);  // an exact match first
  EXPECT_EQ(archive.find("X/Y.XML"), 1u);  // else the first in any case
  EXPECT_EQ(archive.find("A.XML"), 0u);
  // One letter short of a name: ignoring case must not turn into matching a prefix.
  EXPECT_FALSE(archive.find("x/y.xm"));
}

}  // namespace
}  // namespace quorvane::parsers
