// The streaming workbook reader and parse_xlsx, on workbooks written by
// openpyxl and on packages built by hand for the odd cases.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/parsers/parse_document.h"
#include "quorvane/parsers/xlsx/workbook.h"
#include "quorvane/text/unicode.h"
#include "tests/parsers/damaged_packages.h"
#include "tests/parsers/package_builder.h"
#include "tests/support/temp_dir.h"

namespace quorvane::parsers {
namespace {

namespace fs = std::filesystem;
using testing::kSpreadsheetNs;
using testing::kXmlDeclaration;
using testing::TempDir;
using testing::worksheet_xml;
using testing::write_zip;
using testing::xlsx_members;
using xlsx::Cell;
using xlsx::CellKind;

// These two strings must match the parser's warnings character for character. When a sheet earns
// both, this one comes first, as the expected lists in LayoutWarnings show.
constexpr const char* kMultiRowHeader = "前10行存在多处或跨行合并单元格，可能是多行表头";
constexpr const char* kPreHeader = "正式表头前存在合并标题、说明或空行";

// Opens its own workbook on every call, so a test that also needs sheets() or close() builds a
// reader itself. The callback receives each row by const reference, and push_back copies it, so
// the result outlives the reader. The sheet argument is a zero-based index into sheets().
std::vector<xlsx::Row> read_all_rows(const fs::path& path, size_t sheet) {
  xlsx::Workbook workbook(path);
  std::vector<xlsx::Row> rows;
  workbook.read_rows(sheet, [&rows](const xlsx::Row& row) { rows.push_back(row); });
  return rows;
}

// Workbooks written by openpyxl into one folder for the whole suite.
class OpenpyxlWorkbooks : public ::testing::Test {
 protected:
  // GoogleTest calls this once, before the first test of the suite and before any fixture object
  // exists, so the folder has to be a static member. One run of the script then serves every test,
  // and the tests must only read the files.
  static void SetUpTestSuite() {
#ifdef _WIN32
    // Returning here leaves folder_ null, which is the signal SetUp() looks for.
    return;  // no workbooks: SetUp() skips every test
#endif
    folder_ = new TempDir();
    // The system interpreter is preferred because a distribution's openpyxl package installs for
    // that one; another python3 found first on PATH may not see the module.
    const char* python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string command = std::string(python) + " '" + QUORVANE_SOURCE_DIR +
                                "/tests/parsers/make_xlsx_fixtures.py' '" +
                                folder_->path().string() + "'";
    // A fatal assertion returns from this function at once, and folder_ is already set by then. A
    // failed script is therefore reported as a failure and not taken for the skip case.
    ASSERT_EQ(std::system(command.c_str()), 0) << "openpyxl (python3-openpyxl) is needed";
  }
  static void TearDownTestSuite() {
    // Deleting a null pointer does nothing, so this also holds where no folder was made. Clearing
    // the pointer keeps a dangling address from passing the null check in SetUp().
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    // The check runs before each test body, so each test is reported as skipped and none reaches
    // fixture(), which dereferences folder_ without a check of its own.
    if (folder_ == nullptr) {
      GTEST_SKIP() << "跳过：这些表格由 Debian 的 python3-openpyxl 生成，Windows 上没有；"
                      "Windows 程序读同样的表格由 tests/windows/compare_dump.py 与 Linux 版对照";
    }
  }
  static fs::path fixture(const char* name) { return folder_->path() / name; }

  // Shared by the whole suite: GoogleTest makes a new fixture object for each test, so an ordinary
  // member would not last from one test to the next.
  static TempDir* folder_;
};

TempDir* OpenpyxlWorkbooks::folder_ = nullptr;

// Checks one workbook at two levels: first the joined text from parse_document, then the rows from
// the reader, which also give the kind and column of each value.
TEST_F(OpenpyxlWorkbooks, EveryValueForm) {
  const ParseResult result = parse_document(fixture("values.xlsx"));
  // Each sheet gives its title and then its values, row by row, one to a line. Numbers are spelled
  // as Python spells floats, with a signed exponent of at least two digits: 1e-05, 1e+16. A
  // formula appears as its source and not as its stored result.
  const std::string text =
      "数值\n文本\n42\n-7\n3.5\n2.5\n"
      "1e-05\n1e+16\nTrue\nFalse\n#DIV/0!\n"
      "2024-01-05 00:00:00\n2024-01-05 13:30:15.500000\n13:30:00\n2024-01-06 00:00:00\n0.3\n"
      "=SUM(B1:C1)\n123456789012\n-0.25\n1.5e-07\n1.234567890123457e+19\n"
      "第二页\n甲\n丙";
  EXPECT_EQ(result.status, models::DIRECT);
  EXPECT_EQ(result.text, text);
  // Compared with the counting function on the same text, so the test keeps to the rule that both
  // must agree and does not fix a number.
  EXPECT_EQ(result.content_length, text::count_content_characters(text));
  EXPECT_EQ(result.document_scale, 2);
  EXPECT_EQ(result.scale_unit, "个工作表");
  EXPECT_EQ(result.issue, "");
  EXPECT_EQ(result.layout_warnings, std::vector<std::string>{"包含1个计算公式"});

  xlsx::Workbook workbook(fixture("values.xlsx"));
  ASSERT_EQ(workbook.sheets().size(), 2u);
  EXPECT_EQ(workbook.sheets()[1].title, "第二页");
  std::vector<xlsx::Row> rows;
  workbook.read_rows(0, [&rows](const xlsx::Row& row) { rows.push_back(row); });
  // Must be an ASSERT: the lines below index into rows, and going on with fewer than four would
  // read past the end.
  ASSERT_EQ(rows.size(), 4u);
  // The vector index counts from 0 and the column in Cell from 1, so cells[2] is column 3; this
  // holds only because no cell to its left is missing. The kind is what tells the boolean from a
  // text cell that happens to read "True".
  EXPECT_EQ(rows[1].cells[2], (Cell{3, CellKind::kBoolean, "True"}));
  EXPECT_EQ(rows[1].cells[4], (Cell{5, CellKind::kError, "#DIV/0!"}));
  EXPECT_EQ(rows[2].cells[2], (Cell{3, CellKind::kDateTime, "13:30:00"}));
  EXPECT_EQ(rows[3].cells[0], (Cell{1, CellKind::kFormula, "=SUM(B1:C1)"}));
  workbook.close();
  // A closed reader must refuse with an exception instead of reporting a sheet without rows, which
  // a caller could not tell from an empty one.
  EXPECT_THROW(workbook.read_rows(0, [](const xlsx::Row&) {}), ValueError);

  // Rows absent from the file are not reported; numbering shows the gap.
  const auto second = read_all_rows(fixture("values.xlsx"), 1);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].number, 1);
  EXPECT_EQ(second[1].number, 3);
}

// The two date systems lie 1462 days apart, so the same stored number means two different days.
// With the flag ignored, this cell would read 2020-01-04 06:00:00 instead of 2024-01-05 06:00:00.
TEST_F(OpenpyxlWorkbooks, DateSystem1904) {
  const ParseResult result = parse_document(fixture("epoch1904.xlsx"));
  EXPECT_EQ(result.text, "Sheet1\n2024-01-05 06:00:00");
  EXPECT_TRUE(xlsx::Workbook(fixture("epoch1904.xlsx")).date1904());
}

// A warning is advice and not a failure: every case here must still come back as DIRECT.
TEST_F(OpenpyxlWorkbooks, LayoutWarnings) {
  const struct {
    const char* file;
    std::vector<std::string> warnings;
  } cases[] = {
      {"title_merge.xlsx", {kPreHeader}},
      {"two_merges.xlsx", {kMultiRowHeader, kPreHeader}},
      {"tall_title.xlsx", {kMultiRowHeader, kPreHeader}},
      {"blank_first_row.xlsx", {kPreHeader}},
      {"header_first_row.xlsx", {}},
      {"single_column.xlsx", {}},
      {"one_row.xlsx", {}},
      {"late_start.xlsx", {}},
      {"merge_below_header_area.xlsx", {}},
      {"merge_row10.xlsx", {kMultiRowHeader}},
      {"formulas.xlsx", {"包含3个计算公式"}},
      {"two_title_sheets.xlsx", {kPreHeader}},
      {"empty.xlsx", {}},
  };
  for (const auto& c : cases) {
    const ParseResult result = parse_document(fixture(c.file));
    EXPECT_EQ(result.status, models::DIRECT) << c.file;
    // The whole list is compared, so a repeated, missing or reordered warning fails too.
    EXPECT_EQ(result.layout_warnings, c.warnings) << c.file;
  }
  // Ties the number in the formula warning to the text: three lines start with an equals sign, and
  // the table above expects a count of 3.
  const ParseResult formulas = parse_document(fixture("formulas.xlsx"));
  EXPECT_EQ(formulas.text, "Sheet1\n1\n2\n=A1+B1\n=A1*2\n=SUM(A1:B1)");
  // With no cells at all the sheet title is still text, so the length is the six characters of
  // "Sheet1" and the sheet still counts towards the scale.
  const ParseResult empty = parse_document(fixture("empty.xlsx"));
  EXPECT_EQ(empty.text, "Sheet1");
  EXPECT_EQ(empty.content_length, 6);
  EXPECT_EQ(empty.document_scale, 1);
  EXPECT_EQ(empty.scale_unit, "个工作表");
}

// Cells name these entries by position, so a new one may only go at the end. Entry 1 joins its
// runs to "富 文本" and leaves out the phonetic text in rPh. Entry 2 holds the escape _x000D_, which
// is read as a carriage return. Entries 3 and 4, the empty string and the blanks, must survive as
// cell values.
const std::string kSharedStrings =
    kXmlDeclaration + "<sst xmlns=\"" + kSpreadsheetNs +
    "\"><si><t>普通</t></si>"
    "<si><r><rPr><b/></rPr><t>富</t></r><r><t xml:space=\"preserve\"> 文本</t></r>"
    "<rPh sb=\"0\" eb=\"1\"><t>ふ</t></rPh></si>"
    "<si><t>第一行_x000D_\n第二行</t></si>"
    "<si><t></t></si>"
    "<si><t>  </t></si></sst>";

// A cell's s attribute is a zero-based position in cellXfs: s="2" leads to format 164, a date. The
// entry in cellStyleXfs must not be counted, or every position would shift by one. In format 165
// the h is quoted, hence literal text and no hour, so its cell stays a number. Format 166, with
// [h], counts elapsed hours and gives a duration.
const std::string kStyles =
    kXmlDeclaration + "<styleSheet xmlns=\"" + kSpreadsheetNs +
    "\"><numFmts count=\"3\">"
    "<numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot;h&quot;\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"[h]:mm\"/></numFmts>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"21\"/></cellXfs></styleSheet>";

// Row 1 covers the ways of storing text, row 2 the styles, rows 3 and 5 the formulas. In the
// shared formulas, only the first cell carries text and the others repeat its si. The later rows
// test numbering: one has no r attribute, one repeats number 3, and one jumps to 1000000.
const std::string kDetailRows =
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
    "<c r=\"C1\" t=\"inlineStr\"><is><r><t>内</t></r><r><t>联</t></r><rPh><t>x</t></rPh></is></c>"
    "<c r=\"D1\" t=\"str\"><v>结果</v></c><c r=\"E1\" t=\"d\"><v>2024-01-05T08:00:00</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>60</v></c><c r=\"B2\" s=\"2\"><v>45296</v></c>"
    "<c r=\"C2\" s=\"3\"><v>1.5</v></c><c r=\"D2\" s=\"4\"><v>1.5</v></c>"
    "<c r=\"E2\" s=\"5\"><v>0.75</v></c><c r=\"F2\" s=\"99\"><v>7</v></c></row>"
    "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" ref=\"A3:A5\" si=\"0\">B3*2</f><v>2</v></c>"
    "<c r=\"B3\"><v>1</v></c><c r=\"C3\" t=\"s\"><v>2</v></c><c r=\"D3\" t=\"s\"><v>3</v></c>"
    "<c r=\"E3\" t=\"s\"><v>4</v></c><c r=\"F3\" s=\"1\"/></row>"
    "<row r=\"5\"><c r=\"A5\"><f t=\"shared\" si=\"0\"/><v>4</v></c>"
    "<c r=\"B5\"><f t=\"shared\" ref=\"B5:C5\" si=\"1\">$A$1+A1</f><v>0</v></c>"
    "<c r=\"C5\"><f t=\"shared\" si=\"1\"/><v>0</v></c></row>"
    "<row><c t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c></row>"
    "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>乱序</t></is></c></row>"
    "<row r=\"1000000\"><c r=\"Z1000000\"><v>9</v></c></row>";

TEST(XlsxReader, HandBuiltValueForms) {
  TempDir dir;
  const auto path = dir.path() / "detail.xlsx";
  write_zip(path, xlsx_members({{{"明细", worksheet_xml(kDetailRows)}}, kSharedStrings, kStyles}));

  // Serial 60 is 29 February 1900, a day that never existed but that the 1900 date system counts.
  // 1.5 days under [h]:mm is 36:00:00. The style index 99 is past the end of the table, so 7 stays
  // a number. Cell F3 has a style but no value and is left out. A5 lies two rows below A3, so B3*2
  // becomes B5*2; C5 lies one column right of B5, so A1 becomes B1 while $A$1 stays. The row
  // without a number follows 5 as 6, and the repeated 3 becomes 7.
  const std::vector<xlsx::Row> expected = {
      {1,
       {{1, CellKind::kText, "普通"},
        {2, CellKind::kText, "富 文本"},
        {3, CellKind::kText, "内联"},
        {4, CellKind::kText, "结果"},
        {5, CellKind::kDateTime, "2024-01-05 08:00:00"}}},
      {2,
       {{1, CellKind::kDateTime, "1900-02-29 00:00:00"},
        {2, CellKind::kDateTime, "2024-01-05 00:00:00"},
        {3, CellKind::kNumber, "1.5"},
        {4, CellKind::kDuration, "36:00:00"},
        {5, CellKind::kDateTime, "18:00:00"},
        {6, CellKind::kNumber, "7"}}},
      {3,
       {{1, CellKind::kFormula, "=B3*2"},
        {2, CellKind::kNumber, "1"},
        {3, CellKind::kText, "第一行\r\n第二行"},
        {4, CellKind::kText, ""},
        {5, CellKind::kText, "  "}}},
      {5,
       {{1, CellKind::kFormula, "=B5*2"},
        {2, CellKind::kFormula, "=$A$1+A1"},
        {3, CellKind::kFormula, "=$A$1+B1"}}},
      {6, {{1, CellKind::kBoolean, "True"}, {2, CellKind::kError, "#N/A"}}},
      {7, {{1, CellKind::kText, "乱序"}}},
      {1000000, {{26, CellKind::kNumber, "9"}}},
  };
  EXPECT_EQ(read_all_rows(path, 0), expected);

  const ParseResult result = parse_document(path);
  EXPECT_EQ(result.status, models::DIRECT);
  // D3 and E3, an empty string and two blanks, are cells in the rows above but add no line here:
  // the text goes from "第二行" straight to "=B5*2".
  EXPECT_EQ(result.text,
            "明细\n普通\n富 文本\n内联\n结果\n2024-01-05 08:00:00\n"
            "1900-02-29 00:00:00\n2024-01-05 00:00:00\n1.5\n36:00:00\n18:00:00\n7\n"
            "=B3*2\n1\n第一行\r\n第二行\n=B5*2\n=$A$1+A1\n=$A$1+B1\nTrue\n#N/A\n乱序\n9");
  // Four formulas: A3, A5, B5 and C5. The cells that only point to a shared formula count like the
  // ones that hold its text.
  EXPECT_EQ(result.layout_warnings, std::vector<std::string>{"包含4个计算公式"});
}

// Styles give cells their number formats only: a workbook whose styles
// part is missing or damaged is read with its values as stored, as one
// without styles is.
TEST(XlsxReader, WorkbooksWithoutUsableStylesReadValuesAsStored) {
  TempDir dir;
  const auto without_styles = dir.path() / "no-styles.xlsx";
  write_zip(without_styles, xlsx_members({{{"明细", worksheet_xml(kDetailRows)}}, kSharedStrings}));
  // The baseline for the cases below, read from a workbook built without a styles part.
  const std::vector<xlsx::Row> as_stored = read_all_rows(without_styles, 0);
  // Cell A2 holds 60 and is a date in HandBuiltValueForms. Were it a date here as well, the
  // comparisons below would show nothing about styles.
  ASSERT_EQ(as_stored[1].cells[0].kind, CellKind::kNumber);  // a date only through its style
  const ParseResult expected = parse_document(without_styles);
  // Without this check, two parses that failed in the same way would compare equal and the test
  // would pass.
  ASSERT_EQ(expected.status, models::DIRECT);

  // Built with styles and stripped of the part afterwards, so that whatever else the builder
  // writes on account of the styles stays in the package. That is what sets this case apart from
  // the baseline.
  std::vector<testing::ZipMember> missing =
      xlsx_members({{{"明细", worksheet_xml(kDetailRows)}}, kSharedStrings, kStyles});
  std::erase_if(missing, [](const testing::ZipMember& m) { return m.name == "xl/styles.xml"; });
  const struct {
    const char* name;
    std::vector<testing::ZipMember> members;
  } cases[] = {
      {"missing-styles.xlsx", missing},
      {"damaged-styles.xlsx",
       xlsx_members(
           {{{"明细", worksheet_xml(kDetailRows)}}, kSharedStrings, "not a styles part <<<"})},
  };
  for (const auto& c : cases) {
    const auto path = dir.path() / c.name;
    write_zip(path, c.members);
    EXPECT_EQ(read_all_rows(path, 0), as_stored) << c.name;
    EXPECT_EQ(parse_document(path), expected) << c.name;
  }
}

TEST(XlsxReader, EmptyStringIsAPresentValue) {
  // A title in row 1 and a header row whose second value is an empty string:
  // two values in row 2 make it a pre-header sheet. A cell without a value
  // does not count.
  const std::string strings = kXmlDeclaration + "<sst xmlns=\"" + kSpreadsheetNs +
                              "\"><si><t>姓名</t></si><si><t/></si><si><r><t></t></r></si></sst>";
  const std::string title =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>名单</t></is></c></row>";
  // The flag drives two expectations: how many cells row 2 reports, and whether the pre-header
  // warning appears. Shared entries 1 and 2 are both empty, one as a bare t element and one inside
  // a run.
  const struct {
    const char* name;
    std::string second_cell;
    bool present;
  } cases[] = {
      {"shared", "<c r=\"B2\" t=\"s\"><v>1</v></c>", true},
      {"shared-rich", "<c r=\"B2\" t=\"s\"><v>2</v></c>", true},
      {"inline", "<c r=\"B2\" t=\"inlineStr\"><is><t/></is></c>", true},
      {"stored", "<c r=\"B2\" t=\"str\"><v></v></c>", true},
      {"no-value", "<c r=\"B2\" t=\"s\"/>", false},
      {"empty-number", "<c r=\"B2\"><v></v></c>", false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const auto path = dir.path() / (std::string(c.name) + ".xlsx");
    const std::string rows =
        title + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c>" + c.second_cell + "</row>";
    write_zip(path, xlsx_members({{{"S", worksheet_xml(rows)}}, strings}));
    const std::vector<xlsx::Row> read = read_all_rows(path, 0);
    ASSERT_EQ(read.size(), 2u) << c.name;
    // A2 is there in every case, so the second cell alone decides between two and one.
    EXPECT_EQ(read[1].cells.size(), c.present ? 2u : 1u) << c.name;
    const ParseResult result = parse_document(path);
    // The text is the same for all six cases, since an empty value adds no line. Only the cells
    // and the warning can tell a present empty string from no value.
    EXPECT_EQ(result.text, "S\n名单\n姓名") << c.name;
    EXPECT_EQ(result.layout_warnings,
              c.present ? std::vector<std::string>{kPreHeader} : std::vector<std::string>{})
        << c.name;
  }
}

TEST(XlsxReader, DataTableFormulasAreFormulas) {
  // A data table keeps its input cells in the formula's attributes and no
  // formula text; its cell holds a formula all the same.
  const std::string rows =
      "<row r=\"2\"><c r=\"B2\"><f t=\"dataTable\" ref=\"B2:B4\" dt2D=\"0\" dtr=\"0\" "
      "r1=\"A1\"/><v>5</v></c>"
      "<c r=\"C2\"><f t=\"dataTable\" ref=\"C2:D3\" dt2D=\"1\" dtr=\"1\" r1=\"A1\" "
      "r2=\"A2\"/><v>6</v></c>"
      "<c r=\"D2\"><f t=\"dataTable\" ref=\"D2:F2\" dtr=\"true\" r1=\"E1\"/><v>7</v></c>"
      "<c r=\"E2\"><v>8</v></c></row>";
  TempDir dir;
  const auto path = dir.path() / "table.xlsx";
  write_zip(path, xlsx_members({{{"S", worksheet_xml(rows)}}}));
  // With one input cell, dtr decides its place: unset puts A1 second, "=TABLE(,A1)", and set puts
  // E1 first, "=TABLE(E1,)". With dt2D set, r1 and r2 fill both places. The flag is accepted as
  // "1" and as "true". The stored results 5, 6 and 7 do not appear; only E2, which has no formula,
  // shows its value.
  const std::vector<xlsx::Row> expected = {{2,
                                            {{2, CellKind::kFormula, "=TABLE(,A1)"},
                                             {3, CellKind::kFormula, "=TABLE(A1,A2)"},
                                             {4, CellKind::kFormula, "=TABLE(E1,)"},
                                             {5, CellKind::kNumber, "8"}}}};
  EXPECT_EQ(read_all_rows(path, 0), expected);
  const ParseResult result = parse_document(path);
  EXPECT_EQ(result.text, "S\n=TABLE(,A1)\n=TABLE(A1,A2)\n=TABLE(E1,)\n8");
  EXPECT_EQ(result.layout_warnings, std::vector<std::string>{"包含3个计算公式"});
}

TEST(XlsxReader, SheetsComeFromTheWorkbookInItsOrder) {
  TempDir dir;
  const auto path = dir.path() / "order.xlsx";
  // The order here is the reverse of both the relationship ids and the part names, so a reader
  // that sorted by either would give 甲 before 乙.
  const std::string workbook =
      kXmlDeclaration + "<workbook xmlns=\"" + kSpreadsheetNs + "\" xmlns:r=\"" +
      testing::kOfficeRelationshipsNs +
      "\"><sheets><sheet name=\"图表\" sheetId=\"3\" r:id=\"rId3\"/>"
      "<sheet name=\"乙\" sheetId=\"2\" r:id=\"rId2\"/>"
      "<sheet name=\"甲\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  write_zip(path,
            {testing::package_root_relationships("xl/workbook.xml"),
             {"xl/workbook.xml", workbook},
             {"xl/_rels/workbook.xml.rels",
              testing::relationships_xml({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                          {"rId2", "worksheet", "worksheets/sheet2.xml"},
                                          {"rId3", "chartsheet", "chartsheets/sheet1.xml"}})},
             {"xl/worksheets/sheet1.xml",
              worksheet_xml("<row r=\"1\"><c t=\"inlineStr\"><is><t>一</t></is></c></row>")},
             {"xl/worksheets/sheet2.xml",
              worksheet_xml("<row r=\"1\"><c t=\"inlineStr\"><is><t>二</t></is></c></row>")}});
  xlsx::Workbook reader(path);
  // The chart sheet stands first in the workbook and is left out because of its relationship type,
  // so index 0 for read_rows() is 乙.
  EXPECT_EQ(reader.sheets(), (std::vector<xlsx::SheetInfo>{{"乙", "xl/worksheets/sheet2.xml"},
                                                           {"甲", "xl/worksheets/sheet1.xml"}}));
  const ParseResult result = parse_document(path);
  EXPECT_EQ(result.text, "乙\n二\n甲\n一");
  EXPECT_EQ(result.document_scale, 2);  // the chart sheet is no worksheet
}

TEST(XlsxReader, SheetEntriesWithoutARelationshipAreSkipped) {
  // Excel writes a macro sheet's entry with an empty or dangling r:id.
  TempDir dir;
  const auto path = dir.path() / "macro.xlsx";
  // Covers three forms: an empty id, an id that no relationship has (rId7), and no r:id attribute
  // at all. The one usable entry sits between them, so skipping must not end the loop over the
  // sheets.
  const std::string workbook = kXmlDeclaration + "<workbook xmlns=\"" + kSpreadsheetNs +
                               "\" xmlns:r=\"" + testing::kOfficeRelationshipsNs +
                               "\"><sheets><sheet name=\"宏1\" sheetId=\"1\" r:id=\"\"/>"
                               "<sheet name=\"数据\" sheetId=\"2\" r:id=\"rId1\"/>"
                               "<sheet name=\"宏2\" sheetId=\"3\" r:id=\"rId7\"/>"
                               "<sheet name=\"宏3\" sheetId=\"4\"/></sheets></workbook>";
  write_zip(path,
            {testing::package_root_relationships("xl/workbook.xml"),
             {"xl/workbook.xml", workbook},
             {"xl/_rels/workbook.xml.rels",
              testing::relationships_xml({{"rId1", "worksheet", "worksheets/sheet1.xml"}})},
             {"xl/worksheets/sheet1.xml",
              worksheet_xml("<row r=\"1\"><c t=\"inlineStr\"><is><t>一</t></is></c></row>")}});
  EXPECT_EQ(xlsx::Workbook(path).sheets(),
            (std::vector<xlsx::SheetInfo>{{"数据", "xl/worksheets/sheet1.xml"}}));
  const ParseResult result = parse_document(path);
  // A skipped entry must not turn the document into a failure.
  EXPECT_EQ(result.status, models::DIRECT) << result.issue;
  EXPECT_EQ(result.text, "数据\n一");
  EXPECT_EQ(result.document_scale, 1);
}

TEST(XlsxReader, MergeScanFollowsMemberNamesAndReadBoundaries) {
  // Two header-area merges and no pre-header sheet give the multi-row
  // warning, but only when the member is named xl/worksheets/sheet*.xml.
  const std::string merges =
      "<mergeCells count=\"2\"><mergeCell ref=\"A1:B1\"/><mergeCell ref=\"C1:D1\"/></mergeCells>";
  const std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"C1\"><v>2</v></c></row>";
  TempDir dir;
  const auto lower = dir.path() / "lower.xlsx";
  const auto upper = dir.path() / "upper.xlsx";
  write_zip(lower, xlsx_members({{{"S", worksheet_xml(rows, merges)}}}));
  // The contents are the same as in the lower-case package; only the capital S in the member name
  // differs, and that alone removes the warning.
  write_zip(upper,
            xlsx_members({{{"S", worksheet_xml(rows, merges), "xl/worksheets/Sheet1.xml"}}}));
  EXPECT_EQ(parse_document(lower).layout_warnings, std::vector<std::string>{kMultiRowHeader});
  EXPECT_EQ(parse_document(upper).layout_warnings, std::vector<std::string>{});

  // A merge whose text straddles the 64 KiB read boundary still counts.
  const std::string head = worksheet_xml(rows, "").substr(0, worksheet_xml(rows, "").size() - 12);
  // The boundary falls after 1, 8 and 21 characters of the merge element: behind its opening
  // bracket, inside its name, and just before the closing quote of its reference. A scan that
  // looked at each block alone would miss all three.
  for (const size_t shift : {13u, 20u, 33u}) {
    // Seven is the length of the comment's own "<!--" and "-->", so the comment ends shift
    // characters before the boundary. The 12 characters of "<mergeCells>" follow, and with a shift
    // of 20 the merge element starts at 65528.
    const std::string padding(65536 - head.size() - 7 - shift, ' ');
    const std::string xml = worksheet_xml(rows, "<!--" + padding + "-->" +
                                                    "<mergeCells><mergeCell ref=\"A1:A2\"/>"
                                                    "</mergeCells>");
    const size_t start = xml.find("<mergeCell ref");
    // These two checks prove that the element really straddles the boundary. If the builder's
    // output changed in length, the test would fail here instead of passing without testing
    // anything.
    ASSERT_LT(start, 65536u);
    ASSERT_GT(start + 22, 65536u);
    const auto path = dir.path() / ("boundary" + std::to_string(shift) + ".xlsx");
    write_zip(path, xlsx_members({{{"S", xml}}}));
    // One merge is enough here because A1:A2 spans two rows; the merges in the first half of this
    // test stay within one row, and there are two of them.
    EXPECT_EQ(parse_document(path).layout_warnings, std::vector<std::string>{kMultiRowHeader})
        << shift;
  }
}

TEST(XlsxReader, ZipBombSheetIsStreamed) {
  // Half a million rows inflated from a few kilobytes: read as a stream,
  // every row numbered, nothing held.
  TempDir dir;
  const auto path = dir.path() / "bomb.xlsx";
  auto members = xlsx_members({{{"Sheet1", ""}}});
  for (auto& member : members) {
    if (member.name == "xl/worksheets/sheet1.xml") {
      // The fields are the name, the text before, a chunk, how often it repeats, and the text
      // after. Keeping the chunk and its count apart means the test never holds the inflated sheet
      // as one string.
      member = {member.name,
                kXmlDeclaration + "<worksheet xmlns=\"" + kSpreadsheetNs + "\"><sheetData>",
                "<row/><row/><row/><row/><row/><row/><row/><row/>", 1u << 16,
                "<row><c t=\"inlineStr\"><is><t>末行</t></is></c></row></sheetData></worksheet>"};
    }
  }
  write_zip(path, members);
  int64_t last_row = 0;
  xlsx::Workbook workbook(path);
  // Keeps only the number, so the test itself does not store the rows either.
  workbook.read_rows(0, [&last_row](const xlsx::Row& row) { last_row = row.number; });
  // Eight rows to a chunk times 65536 repeats is 524288, and the closing row makes 524289. None of
  // the rows has an r attribute, so the number comes from counting the empty ones.
  EXPECT_EQ(last_row, (int64_t{1} << 19) + 1);
  const ParseResult result = parse_document(path);
  EXPECT_EQ(result.status, models::DIRECT);
  EXPECT_EQ(result.text, "Sheet1\n末行");

  // A shared-string table of millions of entries is read only as far as the
  // cells need it.
  const auto strings_path = dir.path() / "strings-bomb.xlsx";
  // The placeholder gives the package a shared-strings member for the loop below to replace. The
  // cell asks for index 1, the second of 2097152 entries.
  auto strings_members =
      xlsx_members({{{"S", worksheet_xml("<row><c t=\"s\"><v>1</v></c></row>")}}, "placeholder"});
  for (auto& member : strings_members) {
    if (member.name == "xl/sharedStrings.xml") {
      member = {member.name, kXmlDeclaration + "<sst xmlns=\"" + kSpreadsheetNs + "\">",
                "<si><t>填充</t></si>", 1u << 21, "</sst>"};
    }
  }
  write_zip(strings_path, strings_members);
  EXPECT_EQ(parse_document(strings_path).text, "S\n填充");
}

TEST(XlsxReader, OneLongSharedStringInEveryCellIsRefused) {
  // A few kilobytes that would name one mebibyte of text in every cell: the
  // text is refused as too large before it exhausts memory.
  TempDir dir;
  const auto path = dir.path() / "amplified.xlsx";
  auto members = xlsx_members({{{"S", ""}}, "placeholder"});
  for (auto& member : members) {
    // The character takes three bytes in UTF-8, so the one string is 1572864 bytes long and 200
    // cells ask for 300 MiB. The table holds it only once, so the limit has to act on the text
    // gathered from the cells.
    if (member.name == "xl/worksheets/sheet1.xml") {
      member = {member.name,
                kXmlDeclaration + "<worksheet xmlns=\"" + kSpreadsheetNs + "\"><sheetData><row>",
                "<c t=\"s\"><v>0</v></c>", 200, "</row></sheetData></worksheet>"};
    } else if (member.name == "xl/sharedStrings.xml") {
      member = {member.name, kXmlDeclaration + "<sst xmlns=\"" + kSpreadsheetNs + "\"><si><t>",
                "长", 1u << 19, "</t></si></sst>"};
    }
  }
  write_zip(path, members);
  const ParseResult result = parse_document(path);
  EXPECT_EQ(result.status, models::SPECIAL);
  // The wording differs from that for damaged files: the workbook is well formed and is refused
  // for its size alone.
  EXPECT_EQ(result.issue, "文件读取异常（TextLimitError）");
}

TEST(XlsxReader, BadWorkbooksBecomeFailureTexts) {
  const std::string good_sheet = worksheet_xml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
  // Builds a one-sheet package around the given sheet part; without a second argument it passes no
  // shared strings.
  auto with = [&](const std::string& sheet, const std::string& strings = "") {
    return xlsx_members({{{"S", sheet}}, strings});
  };
  // Takes the list by value, so the caller's package stays whole. A name that matches nothing
  // removes nothing, and the case would then fail because the workbook is still good.
  auto drop = [](std::vector<testing::ZipMember> members, const std::string& name) {
    std::erase_if(members, [&name](const testing::ZipMember& m) { return m.name == name; });
    return members;
  };
  auto without = [&](const std::string& name) { return drop(with(good_sheet), name); };
  const std::string invalid_value = "文件可能损坏或格式异常（ValueError）";
  // The error name follows the kind of damage: KeyError for a part that is absent, XmlSyntaxError
  // for markup that is refused, and ValueError for well-formed content that cannot be used. A cell
  // that names a shared string beyond the table is a ValueError, while a table that was built in
  // and then removed is a KeyError.
  const testing::DamagedPackage cases[] = {
      {"no-package-relationships", without("_rels/.rels"), "文件可能损坏或格式异常（KeyError）"},
      {"no-workbook", without("xl/workbook.xml"), "文件可能损坏或格式异常（KeyError）"},
      {"no-workbook-relationships", without("xl/_rels/workbook.xml.rels"),
       "文件可能损坏或格式异常（KeyError）"},
      {"no-sheet", without("xl/worksheets/sheet1.xml"), "文件可能损坏或格式异常（KeyError）"},
      {"doctype", with("<!DOCTYPE worksheet><worksheet xmlns=\"" + kSpreadsheetNs + "\"/>"),
       "文件可能损坏或格式异常（XmlSyntaxError）"},
      {"malformed",
       with("<worksheet xmlns=\"" + kSpreadsheetNs + "\"><sheetData><row></sheetData>"),
       "文件可能损坏或格式异常（XmlSyntaxError）"},
      {"missing-shared-string", with(worksheet_xml("<row><c t=\"s\"><v>5</v></c></row>")),
       "文件可能损坏或格式异常（ValueError）"},
      {"missing-shared-strings-part",
       drop(with(worksheet_xml("<row><c t=\"s\"><v>0</v></c></row>"), "<sst/>"),
            "xl/sharedStrings.xml"),
       "文件可能损坏或格式异常（KeyError）"},
      {"bad-number", with(worksheet_xml("<row><c><v>12abc</v></c></row>")), invalid_value},
      {"bad-reference", with(worksheet_xml("<row><c r=\"1A\"><v>1</v></c></row>")), invalid_value},
      {"not-a-worksheet", with(kXmlDeclaration + "<chartsheet xmlns=\"" + kSpreadsheetNs + "\"/>"),
       invalid_value},
      {"word-document", testing::docx_members("<w:p/>"), invalid_value},
      // Read once per sheet, one part could be read without end.
      {"sheet-part-named-twice",
       xlsx_members({{{"A", good_sheet, "xl/worksheets/sheet1.xml"},
                      {"B", good_sheet, "xl/worksheets/sheet1.xml"}}}),
       invalid_value},
  };
  TempDir dir;
  // Has to run before the two checks below, which open packages by case name in the same folder
  // and rely on this call to have written them.
  testing::expect_damaged(dir, ".xlsx", cases);
  // Opening alone, as a check of a saved workbook does, finds a missing part.
  EXPECT_THROW(xlsx::Workbook{dir.path() / "missing-shared-strings-part.xlsx"}, KeyError);
  // The constructor alone must throw, before any call to read_rows().
  EXPECT_THROW(xlsx::Workbook{dir.path() / "no-sheet.xlsx"}, KeyError);
}

TEST(XlsxReader, FilesThatAreNoWorkbookAtAll) {
  TempDir dir;
  // The second case starts like a ZIP entry but has no directory behind it, so the opening bytes
  // alone must not be enough for a file to pass as a package.
  const std::pair<const char*, std::string> cases[] = {
      {"empty.xlsx", ""},
      {"random.xlsx", "PK\x03\x04 but then nothing a ZIP reader could use"},
      {"encrypted.xlsx",
       std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')},
  };
  for (const auto& [name, bytes] : cases) {
    const ParseResult result = parse_document(dir.write(name, bytes));
    EXPECT_EQ(result.status, models::SPECIAL) << name;
    // All three end in the same issue text, the empty file included: a file with no bytes is
    // reported as a bad package and not as a document without text.
    EXPECT_EQ(result.issue, "文件可能损坏或格式异常（BadZipFile）") << name;
  }
}

}  // namespace
}  // namespace quorvane::parsers
