// The Word reader, through parse_document.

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

using testing::docx_members;
using testing::kXmlDeclaration;
using testing::TempDir;
using testing::write_zip;
using testing::ZipMember;

// The text goes into the XML unescaped, so a caller must not pass a bare "<" or "&".
std::string run(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
std::string paragraph(const std::string& text) { return "<w:p>" + run(text) + "</w:p>"; }
// Takes block markup, not plain text: an empty cell is cell("<w:p/>").
std::string cell(const std::string& content) { return "<w:tc>" + content + "</w:tc>"; }

// Goes through a real file because parse_document is given nothing but a path; the extension in
// `name` is therefore part of the test.
ParseResult parse_docx_body(const TempDir& dir, const std::string& name, const std::string& body) {
  const auto path = dir.path() / name;
  write_zip(path, docx_members(body));
  return parse_document(path);
}

TEST(DocxReader, ParagraphsInOrderThenTableCells) {
  // One text box in its two usual spellings, a drawing and a VML fallback. Both hold complete
  // paragraphs nested inside a run, and neither text may reach the result, not even as part of the
  // paragraph around them.
  const std::string text_box =
      "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing>"
      "<wps:txbx xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
      "<w:txbxContent>" +
      paragraph("文本框") +
      "</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict>"
      "<v:textbox xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:txbxContent>" +
      paragraph("备用") +
      "</w:txbxContent></v:textbox></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
  // The table stands second in the body, yet its text is expected last. Its cells cover an empty
  // cell, a cell with two paragraphs and a cell holding another table.
  const std::string body =
      // Tab-stop definitions are no tabs.
      "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>" + run("第一段") +
      "</w:p>"
      "<w:tbl><w:tblPr/><w:tblGrid/>"
      "<w:tr>" +
      cell(paragraph("A1")) + cell("<w:p/>") +
      "</w:tr>"
      "<w:tr>" +
      cell(paragraph("B1") + paragraph("B1第二行")) +
      cell("<w:tbl><w:tr>" + cell(paragraph("内嵌")) + "</w:tr></w:tbl><w:p/>") +
      "</w:tr></w:tbl>"
      "<w:p><w:r><w:t xml:space=\"preserve\">甲</w:t><w:tab/><w:t>乙</w:t><w:br/><w:t>丙</w:t>"
      "</w:r></w:p>"
      // Hyperlinks and insertions count; deleted text and field codes do not.
      "<w:p><w:hyperlink w:anchor=\"x\">" +
      run("链接") +
      "</w:hyperlink>"
      "<w:r><w:delText>删除</w:delText></w:r><w:ins>" +
      run("插入") +
      "</w:ins>"
      "<w:r><w:instrText>PAGE</w:instrText></w:r></w:p>"
      "<w:sdt><w:sdtPr/><w:sdtContent>" +
      paragraph("控件段落") +
      "</w:sdtContent></w:sdt>"
      "<w:p>" +
      run("正文") + text_box +
      "</w:p>"
      "<w:p/><w:p><w:r><w:t>   </w:t></w:r></w:p><w:sectPr/>";
  TempDir dir;
  const ParseResult result = parse_docx_body(dir, "报告.DOCX", body);
  // Body paragraphs come first, then cell paragraphs row by row, with the nested table's text in
  // its cell's place. The tab and the break become \t and \n inside their paragraph, and empty or
  // blank paragraphs leave no line behind.
  const std::string text = "第一段\n甲\t乙\n丙\n链接插入\n控件段落\n正文\nA1\nB1\nB1第二行\n内嵌";
  EXPECT_EQ(result.status, models::DIRECT);
  EXPECT_EQ(result.text, text);
  EXPECT_EQ(result.content_length, text::count_content_characters(text));
  // A Word document reports no scale, so the number stays 0 and the unit empty.
  EXPECT_EQ(result.document_scale, 0);
  EXPECT_EQ(result.scale_unit, "");
  EXPECT_EQ(result.issue, "");
  EXPECT_TRUE(result.layout_warnings.empty());
}

TEST(DocxReader, TextOnlyInATable) {
  TempDir dir;
  const std::string body = "<w:tbl><w:tr>" + cell(paragraph("姓名")) + cell("<w:p/>") +
                           cell(paragraph("  ")) + "</w:tr><w:tr>" + cell(paragraph("张三")) +
                           cell(paragraph("25")) + cell("<w:p/>") + "</w:tr></w:tbl>";
  const ParseResult result = parse_docx_body(dir, "表.docx", body);
  EXPECT_EQ(result.text, "姓名\n张三\n25");
  // Two characters from each of the three filled cells; the line breaks between them are not
  // counted.
  EXPECT_EQ(result.content_length, 6);
}

TEST(DocxReader, StrictNamespaceAndEmptyDocument) {
  TempDir dir;
  const auto strict = dir.path() / "strict.docx";
  // Built by hand because docx_members writes the transitional namespace, and this document must
  // declare the strict one.
  write_zip(strict,
            {testing::package_root_relationships("word/document.xml"),
             {"word/document.xml",
              kXmlDeclaration +
                  "<w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\">"
                  "<w:body>" +
                  paragraph("严格") + "</w:body></w:document>"}});
  EXPECT_EQ(parse_document(strict).text, "严格");

  const ParseResult empty = parse_docx_body(dir, "empty.docx", "");
  // A document without text is still a successful read, unlike the damaged files below, which also
  // give empty text but report SPECIAL.
  EXPECT_EQ(empty.status, models::DIRECT);
  EXPECT_EQ(empty.text, "");
  EXPECT_EQ(empty.content_length, 0);
}

TEST(DocxReader, ZipBombDocumentIsStreamed) {
  TempDir dir;
  auto members = docx_members("");
  // Index 1 is the main part in the order docx_members returns; index 0 holds the root
  // relationships. The 52-byte unit repeated 131,072 times inflates to about 6.5 MiB, with four
  // blank paragraphs in each repetition.
  members[1] = {
      "word/document.xml",
      kXmlDeclaration + "<w:document xmlns:w=\"" + testing::kWordprocessingNs + "\"><w:body>",
      "<w:p><w:r><w:t> </w:t></w:r></w:p><w:p/><w:p/><w:p/>", 1u << 17,
      paragraph("结尾") + "</w:body></w:document>"};
  const auto path = dir.path() / "bomb.docx";
  write_zip(path, members);
  const ParseResult result = parse_document(path);
  EXPECT_EQ(result.status, models::DIRECT);
  // Over half a million blank paragraphs must add nothing, not even a line break before the last
  // one.
  EXPECT_EQ(result.text, "结尾");
}

TEST(DocxReader, DamagedFilesBecomeFailureTexts) {
  const std::string damaged = "文件可能损坏或格式异常（";
  // Keeps the root relationships valid, so that a case fails on its document part and not earlier.
  auto document = [](const std::string& xml) {
    return std::vector<ZipMember>{testing::package_root_relationships("word/document.xml"),
                                  {"word/document.xml", xml}};
  };
  // The word in brackets names the kind of error. Broken XML or a DOCTYPE is a syntax error, sound
  // XML with the wrong root is a ValueError, and a missing part is a KeyError. In
  // "no-relationships" the document part exists but is not found, since it is looked up through
  // the root relationships.
  const testing::DamagedPackage cases[] = {
      {"doctype",
       document("<!DOCTYPE d [<!ENTITY e 'x'>]><w:document xmlns:w=\"" +
                testing::kWordprocessingNs +
                "\"><w:body><w:p><w:r><w:t>&e;</w:t></w:r></w:p></w:body></w:document>"),
       damaged + "XmlSyntaxError）"},
      {"malformed", document("<w:document xmlns:w=\"" + testing::kWordprocessingNs + "\"><w:body>"),
       damaged + "XmlSyntaxError）"},
      {"not-word", document("<workbook xmlns=\"" + testing::kSpreadsheetNs + "\"/>"),
       damaged + "ValueError）"},
      {"no-document",
       {testing::package_root_relationships("word/document.xml")},
       damaged + "KeyError）"},
      {"no-relationships", {{"word/document.xml", "<w:document/>"}}, damaged + "KeyError）"},
  };
  TempDir dir;
  testing::expect_damaged(dir, ".docx", cases);

  const auto valid = dir.path() / "valid.docx";
  write_zip(valid, docx_members(paragraph("正常内容")));
  const std::string bytes = testing::read_all(valid);
  // None of these opens as an archive, so they share one issue. The truncated file begins like a
  // valid package but has lost its end, where a ZIP keeps its central directory.
  const std::pair<const char*, std::string> raw[] = {
      {"zero.docx", ""},
      {"random.docx", "这不是压缩包 at all"},
      {"encrypted.docx",
       std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(1000, '\x01')},
      {"truncated.docx", bytes.substr(0, bytes.size() * 2 / 3)},
  };
  for (const auto& [name, content] : raw) {
    const ParseResult result = parse_document(dir.write(name, content));
    EXPECT_EQ(result.status, models::SPECIAL) << name;
    EXPECT_EQ(result.issue, damaged + "BadZipFile）") << name;
  }
}

}  // namespace
}  // namespace quorvane::parsers
