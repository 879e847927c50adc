// Documents whose text would outgrow the text limit are refused while the
// text grows: a package of a few megabytes that inflates to more than a
// gibibyte of text costs neither the memory nor the time of building it.

#include <gtest/gtest.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// psapi.h needs the declarations of windows.h first.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <cstdint>
#include <string>
#include <vector>

#include "quorvane/parsers/parse_document.h"
#include "tests/parsers/package_builder.h"
#include "tests/support/temp_dir.h"

namespace quorvane::parsers {
namespace {

using testing::kXmlDeclaration;
using testing::TempDir;
using testing::write_zip;
using testing::ZipMember;

// Each bomb inflates to this much text, far past the text limit; holding it
// would show in the peak memory.
constexpr uint64_t kBombBytes = (1ull << 30) + (64ull << 20);
constexpr uint64_t kFillerRepeats = kBombBytes / 4096;  // of a 4 KiB filler

// The largest resident size the process has had, in bytes.
[[maybe_unused]] uint64_t peak_resident_bytes() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PeakWorkingSetSize;
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<uint64_t>(usage.ru_maxrss) * 1024;  // ru_maxrss is in KiB
#endif
}

// Replaces member `name` of `members`.
std::vector<ZipMember> with_member(std::vector<ZipMember> members, const ZipMember& member) {
  for (ZipMember& m : members) {
    if (m.name == member.name) m = member;
  }
  return members;
}

std::string sst_head() {
  return kXmlDeclaration + "<sst xmlns=\"" + testing::kSpreadsheetNs + "\">";
}

// A workbook whose one cell shows shared string `index` of the table
// `strings`.
std::vector<ZipMember> workbook_naming(const std::string& index, const ZipMember& strings) {
  const auto members = testing::xlsx_members(
      {{{"S", testing::worksheet_xml("<row><c t=\"s\"><v>" + index + "</v></c></row>")}},
       "placeholder"});
  return with_member(members, strings);
}

struct Bomb {
  const char* label;
  const char* file_name;
  std::vector<ZipMember> members;
};

std::vector<Bomb> bombs() {
  const std::string filler(4096, 'x');
  const std::string sst = sst_head();
  const std::string w_document = kXmlDeclaration + "<w:document xmlns:w=\"" +
                                 testing::kWordprocessingNs + "\"><w:body><w:p><w:r><w:t>";
  const std::string w_end = "</w:t></w:r></w:p></w:body></w:document>";
  std::vector<Bomb> result;
  result.push_back({"one Word text node", "text-node.docx",
                    with_member(testing::docx_members(""),
                                {"word/document.xml", w_document, filler, kFillerRepeats, w_end})});
  result.push_back({"one Word table cell of many paragraphs", "cell.docx",
                    with_member(testing::docx_members(""),
                                {"word/document.xml",
                                 kXmlDeclaration + "<w:document xmlns:w=\"" +
                                     testing::kWordprocessingNs + "\"><w:body><w:tbl><w:tr><w:tc>",
                                 "<w:p><w:r><w:t>" + filler + "</w:t></w:r></w:p>", kFillerRepeats,
                                 "</w:tc></w:tr></w:tbl></w:body></w:document>"})});
  result.push_back({"one huge shared string", "one-string.xlsx",
                    workbook_naming("0", {"xl/sharedStrings.xml", sst + "<si><t>", filler,
                                          kFillerRepeats, "</t></si></sst>"})});
  result.push_back(
      {"a shared-string table of large strings", "many-strings.xlsx",
       workbook_naming("9999999", {"xl/sharedStrings.xml", sst, "<si><t>" + filler + "</t></si>",
                                   kFillerRepeats, "</sst>"})});
  result.push_back(
      {"one shared string of many runs", "rich-string.xlsx",
       workbook_naming("0", {"xl/sharedStrings.xml", sst + "<si>", "<r><t>" + filler + "</t></r>",
                             kFillerRepeats, "</si></sst>"})});
  result.push_back(
      {"one inline string", "inline.xlsx",
       with_member(testing::xlsx_members({{{"S", ""}}}),
                   {"xl/worksheets/sheet1.xml",
                    kXmlDeclaration + "<worksheet xmlns=\"" + testing::kSpreadsheetNs +
                        "\"><sheetData><row><c t=\"inlineStr\"><is><t>",
                    filler, kFillerRepeats, "</t></is></c></row></sheetData></worksheet>"})});
  result.push_back(
      {"one slide text node", "text-node.pptx",
       with_member(testing::pptx_members({""}),
                   {"ppt/slides/slide1.xml",
                    testing::slide_xml("").substr(0, testing::slide_xml("").find("</p:spTree>")) +
                        "<p:sp><p:nvSpPr/><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>",
                    filler, kFillerRepeats,
                    "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>"})});
  return result;
}

TEST(TextLimit, TextBombsAreRefusedWhileTheTextGrows) {
  TempDir dir;
  for (const Bomb& bomb : bombs()) {
    SCOPED_TRACE(bomb.label);
    const auto path = dir.path() / bomb.file_name;
    write_zip(path, bomb.members);
    const ParseResult result = parse_document(path);
    EXPECT_EQ(result.status, models::SPECIAL);
    EXPECT_EQ(result.issue, "文件读取异常（TextLimitError）");
    std::filesystem::remove(path);
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Sanitizers keep freed memory in quarantine and shadow every byte, so the
  // peak says nothing about the readers there; the texts above still hold.
#else
  EXPECT_LT(peak_resident_bytes(), uint64_t{1} << 30);
#endif
}

}  // namespace
}  // namespace quorvane::parsers
