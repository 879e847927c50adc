// The presentation reader, through parse_document.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvane/parsers/parse_document.h"
#include "quorvane/text/unicode.h"
#include "tests/parsers/damaged_packages.h"
#include "tests/parsers/package_builder.h"
#include "tests/support/temp_dir.h"

namespace quorvane::parsers {
namespace {

using testing::chart_shape;
using testing::group_shape;
using testing::picture_shape;
using testing::pptx_members;
using testing::slide_xml;
using testing::table_shape;
using testing::TempDir;
using testing::text_shape;
using testing::write_zip;
using testing::ZipMember;

// Layout warnings without their leading number. The tests put the count of affected slides in
// front, so "2" before a text means two slides, not slide 2.
constexpr const char* kStructured = "页包含表格、图表或组合对象";
constexpr const char* kCrowded = "页包含较多独立文本框";
constexpr const char* kMixed = "页存在复杂图文混排";

// Builds a deck with one slide per string and reads it back. The file name is fixed, so a test
// that needs two decks at once in one directory has to write the other under its own name.
ParseResult parse_slides(const TempDir& dir, const std::vector<std::string>& slides) {
  const auto path = dir.path() / "deck.pptx";
  write_zip(path, pptx_members(slides));
  return parse_document(path);
}

TEST(PptxReader, CrowdedAndMixedSlide) {
  TempDir dir;
  std::string shapes;
  for (const char* text : {"一", "二", "三", "四", "五"}) shapes += text_shape(text);
  // The blank text box must leave no empty line in the text. Five filled boxes and two pictures
  // make this one slide both crowded and mixed.
  shapes += text_shape("   ") + picture_shape() + picture_shape();
  const ParseResult result = parse_slides(dir, {slide_xml(shapes)});
  EXPECT_EQ(result.status, models::DIRECT);
  EXPECT_EQ(result.text, "一\n二\n三\n四\n五");
  // Five characters: the four line breaks between the texts are not counted.
  EXPECT_EQ(result.content_length, 5);
  EXPECT_EQ(result.document_scale, 1);
  EXPECT_EQ(result.scale_unit, "页");
  EXPECT_EQ(result.layout_warnings,
            (std::vector<std::string>{std::string("1") + kCrowded, std::string("1") + kMixed}));
}

TEST(PptxReader, TablesChartsAndGroups) {
  TempDir dir;
  const std::vector<std::string> slides = {
      // Two tables and a chart: one structured slide; cell texts in shape
      // order, row by row.
      slide_xml(text_shape("标题") + table_shape({{"a", "b"}, {"c", "d"}}) + text_shape("说明") +
                table_shape({{"e"}}) + chart_shape()),
      // Only a group of text boxes: structured, its texts not read.
      slide_xml(group_shape(text_shape("组内一") + text_shape("组内二") + picture_shape() +
                            picture_shape())),
      // Four text boxes and two pictures: mixed, not crowded.
      slide_xml(text_shape("甲") + text_shape("乙") + text_shape("丙") + text_shape("丁") +
                picture_shape() + picture_shape()),
      slide_xml(""),
  };
  const ParseResult result = parse_slides(dir, slides);
  EXPECT_EQ(result.text, "标题\na\nb\nc\nd\n说明\ne\n甲\n乙\n丙\n丁");
  // The empty fourth slide counts as a page, yet adds no line to the text.
  EXPECT_EQ(result.document_scale, 4);
  // Slides one and two are structured, which gives "2"; slide three is mixed, which gives "1". The
  // two pictures inside the group on slide two do not raise the mixed count, since shapes within a
  // group are not looked at.
  EXPECT_EQ(result.layout_warnings,
            (std::vector<std::string>{std::string("2") + kStructured, std::string("1") + kMixed}));
}

TEST(PptxReader, TextFramesParagraphsAndAlternateContent) {
  TempDir dir;
  // One text box with the ways a line can end: a:br splits the first paragraph into two lines, the
  // next paragraph starts a third, and the closing empty paragraph adds none. The slide number is
  // a field, not a run, and its stored text "3" is read too.
  const std::string frame =
      "<p:sp><p:nvSpPr/><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>"
      "<a:p><a:r><a:rPr lang=\"zh-CN\"/><a:t>一</a:t></a:r><a:br/><a:r><a:t>二</a:t></a:r>"
      "<a:endParaRPr lang=\"zh-CN\"/></a:p><a:p><a:fld type=\"slidenum\"><a:t>3</a:t></a:fld></a:p>"
      "<a:p/></p:txBody></p:sp>";
  // Both branches describe the same shape for different readers. Only the Choice text is expected;
  // reading the Fallback as well would give the content twice.
  const std::string alternate = "<mc:AlternateContent><mc:Choice Requires=\"p14\">" +
                                text_shape("新版") + "</mc:Choice><mc:Fallback>" +
                                text_shape("旧版") + "</mc:Fallback></mc:AlternateContent>";
  // A connector has no text body; it must add neither text nor a warning.
  const std::string connector = "<p:cxnSp><p:nvCxnSpPr/><p:spPr/></p:cxnSp>";
  const ParseResult result = parse_slides(dir, {slide_xml(frame + alternate + connector)});
  EXPECT_EQ(result.text, "一\n二\n3\n新版");
  EXPECT_TRUE(result.layout_warnings.empty());
}

TEST(PptxReader, SlidesFollowThePresentationOrder) {
  TempDir dir;
  auto members = pptx_members({slide_xml(text_shape("第一页")), slide_xml(text_shape("第二页"))});
  for (ZipMember& member : members) {
    if (member.name == "ppt/presentation.xml") {
      // Lists the second slide first and leaves the parts and relationships as they were. Sorting
      // by part name, relationship id or slide id would each put the first slide in front, so the
      // expected text comes out only if the list order is followed.
      member.head = testing::kXmlDeclaration + "<p:presentation xmlns:p=\"" +
                    testing::kPresentationNs + "\" xmlns:r=\"" + testing::kOfficeRelationshipsNs +
                    "\"><p:sldIdLst><p:sldId id=\"257\" r:id=\"rId2\"/>"
                    "<p:sldId id=\"256\" r:id=\"rId1\"/></p:sldIdLst></p:presentation>";
    }
  }
  const auto path = dir.path() / "order.pptx";
  write_zip(path, members);
  EXPECT_EQ(parse_document(path).text, "第二页\n第一页");

  // A deck without slides is a valid document, not a damaged one: zero pages, with the unit still
  // given.
  const ParseResult empty = parse_slides(dir, {});
  EXPECT_EQ(empty.status, models::DIRECT);
  EXPECT_EQ(empty.document_scale, 0);
  EXPECT_EQ(empty.scale_unit, "页");
  EXPECT_EQ(empty.text, "");
}

TEST(PptxReader, DamagedPresentationsBecomeFailureTexts) {
  // Ends with an open bracket; each case appends its error name and the closing one.
  const std::string damaged = "文件可能损坏或格式异常（";
  // Takes the members by value, so each case damages its own copy and deck stays whole for the
  // next. A name that matches no member changes nothing, so it must be spelled exactly as in the
  // package.
  auto replace = [](std::vector<ZipMember> members, const std::string& name,
                    const std::string& content) {
    for (ZipMember& member : members) {
      if (member.name == name) member.head = content;
    }
    return members;
  };
  auto drop = [](std::vector<ZipMember> members, const std::string& name) {
    std::erase_if(members, [&name](const ZipMember& m) { return m.name == name; });
    return members;
  };
  const auto deck = pptx_members({slide_xml(text_shape("内容"))});
  // A part or relationship that cannot be found ends in KeyError, slide XML that is refused in
  // XmlSyntaxError, and readable XML of the wrong kind in ValueError. The doctype case is
  // well-formed apart from being refused for its DOCTYPE.
  const testing::DamagedPackage cases[] = {
      {"missing-slide", drop(deck, "ppt/slides/slide1.xml"), damaged + "KeyError）"},
      {"missing-relationships", drop(deck, "ppt/_rels/presentation.xml.rels"),
       damaged + "KeyError）"},
      {"doctype-slide",
       replace(deck, "ppt/slides/slide1.xml",
               "<!DOCTYPE p:sld><p:sld xmlns:p=\"" + testing::kPresentationNs + "\"/>"),
       damaged + "XmlSyntaxError）"},
      {"malformed-slide", replace(deck, "ppt/slides/slide1.xml", "<p:sld"),
       damaged + "XmlSyntaxError）"},
      {"not-a-presentation", testing::docx_members(""), damaged + "ValueError）"},
      // Read once per slide, one part could be read without end.
      {"slide-part-named-twice",
       replace(pptx_members({slide_xml(""), slide_xml("")}), "ppt/_rels/presentation.xml.rels",
               testing::relationships_xml({{"rId1", "slide", "slides/slide1.xml"},
                                           {"rId2", "slide", "slides/slide1.xml"}})),
       damaged + "ValueError）"},
      {"slide-is-no-slide",
       replace(deck, "ppt/slides/slide1.xml",
               "<p:notes xmlns:p=\"" + testing::kPresentationNs + "\"/>"),
       damaged + "ValueError）"},
  };
  TempDir dir;
  testing::expect_damaged(dir, ".pptx", cases);
  // Password-protected Office files are stored in an OLE compound file, whose signature these
  // eight bytes are, rather than in a zip archive. The extension still leads to the presentation
  // reader, so the result is the BadZipFile text.
  const ParseResult encrypted = parse_document(dir.write(
      "加密.pptx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0')));
  EXPECT_EQ(encrypted.issue, damaged + "BadZipFile）");
}

}  // namespace
}  // namespace quorvane::parsers
