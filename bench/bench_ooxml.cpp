// Benchmark of the OOXML readers against a read-and-hash floor.
//
//   bench_ooxml [--rows N] [--slides N] [--paragraphs N] [--keep]
//
// Generates, in a temporary folder, a workbook of N rows (default 200,000)
// x 10 columns (shared and inline strings, numbers, dates, formulas), a
// presentation of N slides (default 500; text boxes, a table, pictures) and
// a Word document of N paragraphs (default 200,000). The files are written
// as streams, so generating them takes little memory. Then for each file it
// measures, in the same run:
//   floor: reading every byte of the file once and SHA-256-hashing it;
//   read:  the reader (parse_xlsx, parse_pptx, parse_docx).
// and prints rows/s (slides/s, paragraphs/s), MB/s of file bytes and of
// inflated XML, the ratio to the floor, and the peak resident memory after
// each step.

#include <openssl/evp.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "quorvane/parsers/readers.h"
#include "tests/parsers/package_builder.h"

namespace fs = std::filesystem;

namespace {

using quorvane::testing::kDrawingNs;
using quorvane::testing::kOfficeRelationshipsNs;
using quorvane::testing::kPresentationNs;
using quorvane::testing::kSpreadsheetNs;
using quorvane::testing::kWordprocessingNs;
using quorvane::testing::kXmlDeclaration;
using quorvane::testing::StreamedMember;
using quorvane::testing::write_streamed_zip;

// A member whose whole content is `text`.
StreamedMember whole(std::string name, std::string text) {
  // The member is given its complete text up front. That suits small parts; the worksheet and the
  // document body use callbacks that produce their text in batches.
  return quorvane::testing::streamed({std::move(name), std::move(text)});
}

// A relationship part with ids rId1, rId2, ... for (type, target) pairs.
std::string relationships(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Ids follow the order of the entries, and callers depend on it: the r:id values they write by
  // hand must match an entry's position, counted from 1.
  std::vector<std::tuple<std::string, std::string, std::string>> numbered;
  numbered.reserve(entries.size());
  for (const auto& [type, target] : entries) {
    // The size is read before the new entry is added, so the first entry becomes rId1.
    numbered.emplace_back("rId" + std::to_string(numbered.size() + 1), type, target);
  }
  return quorvane::testing::relationships_xml(numbered);
}

const char* kWords[] = {"合同", "客户", "销售", "报价", "制度", "流程", "员工", "培训",
                        "产品", "说明", "财务", "预算", "项目", "计划", "质量", "安全"};

// The phrase depends only on its arguments, so the batch callbacks need no generator state and the
// same seed gives the same text. A longer phrase begins with the shorter one of the same seed.
std::string phrase(uint64_t seed, int words) {
  std::string s;
  for (int i = 0; i < words; ++i) {
    // One step of a linear congruential generator; unsigned overflow wraps modulo 2^64, which the
    // recurrence relies on.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after few steps. With 16 words, an unshifted modulo
    // would use just the lowest four bits and cycle every 16 words, so higher bits are taken.
    s += kWords[(seed >> 33) % (sizeof kWords / sizeof *kWords)];
  }
  return s;
}

// The small parts are built as strings, while the sheet is produced on demand, so memory does not
// grow with the number of rows.
void write_workbook(const fs::path& path, uint64_t rows) {
  const std::string& ns = kSpreadsheetNs;
  std::string strings = kXmlDeclaration + "<sst xmlns=\"" + ns + "\">";
  // The table has indices 0 to 999. Columns B and C take their index modulo 1000, so the two
  // limits must change together.
  for (int i = 0; i < 1000; ++i) strings += "<si><t>" + phrase(i, 3) + "</t></si>";
  strings += "</sst>";
  // Style 0 is the general format and style 1 uses built-in number format 14, a date, so a cell
  // with s="1" is a date although it stores a plain number.
  const std::string styles = kXmlDeclaration + "<styleSheet xmlns=\"" + ns +
                             "\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
                             "</cellXfs></styleSheet>";
  // The lambda is not mutable, so it cannot change a captured integer, but it can write through a
  // pointer. Copies of the callback also share this one count.
  auto row = std::make_shared<uint64_t>(0);
  StreamedMember sheet{
      "xl/worksheets/sheet1.xml", [row, rows, ns](std::string& out) {
        // The count is zero only on the first call, so the opening tags are written once. With
        // zero rows that same call also writes the closing tags.
        if (*row == 0) {
          out += kXmlDeclaration + "<worksheet xmlns=\"" + ns + "\"><sheetData>";
        }
        // A call appends at most 256 rows, which bounds the text pending at one time. 200,000 rows
        // take 782 calls: 781 full batches and a last one of 64.
        for (int batch = 0; batch < 256 && *row < rows; ++batch) {
          // The increment comes first because spreadsheet rows are numbered from 1.
          const uint64_t r = ++*row;
          const std::string n = std::to_string(r);
          out += "<row r=\"" + n + "\">";
          out += "<c r=\"A" + n + "\"><v>" + n + "</v></c>";
          out += "<c r=\"B" + n + "\" t=\"s\"><v>" + std::to_string(r % 1000) + "</v></c>";
          // The factor 7 makes this column refer to other strings than column B: row 200 has index
          // 200 there and 1400 % 1000 = 400 here.
          out += "<c r=\"C" + n + "\" t=\"s\"><v>" + std::to_string(r * 7 % 1000) + "</v></c>";
          out += "<c r=\"D" + n + "\"><v>" + std::to_string(r % 997) + ".25</v></c>";
          out += "<c r=\"E" + n + "\"><v>" + std::to_string(r * 31 % 100000) + "</v></c>";
          out += "<c r=\"F" + n + "\" s=\"1\"><v>" + std::to_string(45000 + r % 1000) + "</v></c>";
          out += "<c r=\"G" + n + "\" t=\"inlineStr\"><is><t>" + phrase(r, 2) + "</t></is></c>";
          out += "<c r=\"H" + n + "\" t=\"b\"><v>" + std::to_string(r % 2) + "</v></c>";
          // The last digit runs from 1 to 9, so the values lie between 0.0001 and 0.0009 and are
          // never zero.
          out += "<c r=\"I" + n + "\"><v>0.000" + std::to_string(r % 9 + 1) + "</v></c>";
          // The stored result is 1 in every row, not the product of D and E, so the text a reader
          // extracts cannot be checked against the formula.
          out += "<c r=\"J" + n + "\"><f>D" + n + "*E" + n + "</f><v>1</v></c>";
          out += "</row>";
        }
        // Returning true asks for another call; false ends the member, so the closing tags must be
        // appended before it.
        if (*row < rows) return true;
        out += "</sheetData><mergeCells><mergeCell ref=\"A1:J1\"/></mergeCells></worksheet>";
        return false;
      }};
  std::vector<StreamedMember> members;
  members.push_back(whole("_rels/.rels", relationships({{"officeDocument", "xl/workbook.xml"}})));
  members.push_back(whole("xl/workbook.xml", kXmlDeclaration + "<workbook xmlns=\"" + ns +
                                                 "\" xmlns:r=\"" + kOfficeRelationshipsNs +
                                                 "\"><sheets><sheet name=\"数据\" sheetId=\"1\" "
                                                 "r:id=\"rId1\"/></sheets></workbook>"));
  // The worksheet has to stay first: the workbook part refers to it as rId1. Targets are relative
  // to the xl folder.
  members.push_back(
      whole("xl/_rels/workbook.xml.rels", relationships({{"worksheet", "worksheets/sheet1.xml"},
                                                         {"sharedStrings", "sharedStrings.xml"},
                                                         {"styles", "styles.xml"}})));
  members.push_back(whole("xl/sharedStrings.xml", strings));
  members.push_back(whole("xl/styles.xml", styles));
  members.push_back(std::move(sheet));
  write_streamed_zip(path, std::move(members));
}

// Unlike the other two generators, this one holds the XML of all slides in memory until the
// archive is written, so its memory grows with the slide count.
void write_presentation(const fs::path& path, uint64_t slides) {
  const std::string& p = kPresentationNs;
  const std::string& a = kDrawingNs;
  std::vector<StreamedMember> members;
  std::string list;
  std::vector<std::pair<std::string, std::string>> rels;
  for (uint64_t i = 1; i <= slides; ++i) {
    const std::string n = std::to_string(i);
    // Slide ids start at 256, the smallest the format allows: slide 1 gets id 256 and rId1. The
    // relationship added next must keep the same position for that rId to resolve.
    list += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"rId" + n + "\"/>";
    rels.emplace_back("slide", "slides/slide" + n + ".xml");
    std::string shapes;
    // Six text boxes of two paragraphs each. The first paragraph's seeds do not overlap between
    // slides because s stays below 10; the second's do, so slide 1 box 1 and slide 2 box 0 share
    // that text.
    for (int s = 0; s < 6; ++s) {
      shapes += "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(s + 2) +
                "\" name=\"文本\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/><p:txBody>"
                "<a:bodyPr/><a:p><a:r><a:rPr lang=\"zh-CN\"/><a:t>" +
                phrase(i * 10 + s, 8) + "</a:t></a:r></a:p><a:p><a:r><a:t>" + phrase(i + s, 5) +
                "</a:t></a:r></a:p></p:txBody></p:sp>";
    }
    shapes +=
        "<p:graphicFrame><p:nvGraphicFramePr/><p:xfrm/><a:graphic><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl>";
    // Five rows of four cells use seed offsets 0 to 19, well inside the step of 100 between
    // slides, so no two cells share a seed.
    for (int r = 0; r < 5; ++r) {
      shapes += "<a:tr h=\"1\">";
      for (int c = 0; c < 4; ++c) {
        shapes += "<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>" + phrase(i * 100 + r * 4 + c, 2) +
                  "</a:t></a:r></a:p></a:txBody></a:tc>";
      }
      shapes += "</a:tr>";
    }
    shapes += "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    // The two pictures are bare elements with no image data behind them, so they add to what the
    // reader must recognise but hardly to the file size.
    shapes +=
        "<p:pic><p:nvPicPr/><p:blipFill/><p:spPr/></p:pic><p:pic><p:nvPicPr/><p:blipFill/>"
        "<p:spPr/></p:pic>";
    members.push_back(whole("ppt/slides/slide" + n + ".xml",
                            kXmlDeclaration + "<p:sld xmlns:p=\"" + p + "\" xmlns:a=\"" + a +
                                "\"><p:cSld><p:spTree><p:nvGrpSpPr/><p:grpSpPr/>" + shapes +
                                "</p:spTree></p:cSld></p:sld>"));
  }
  members.push_back(
      whole("_rels/.rels", relationships({{"officeDocument", "ppt/presentation.xml"}})));
  members.push_back(whole("ppt/presentation.xml", kXmlDeclaration + "<p:presentation xmlns:p=\"" +
                                                      p + "\" xmlns:r=\"" + kOfficeRelationshipsNs +
                                                      "\"><p:sldIdLst>" + list +
                                                      "</p:sldIdLst></p:presentation>"));
  members.push_back(whole("ppt/_rels/presentation.xml.rels", relationships(rels)));
  write_streamed_zip(path, std::move(members));
}

// Works like the worksheet: a shared count, batches of 256 and closing tags on the last call, so
// the body is never held whole by this function.
void write_document(const fs::path& path, uint64_t paragraphs) {
  const std::string& w = kWordprocessingNs;
  auto done = std::make_shared<uint64_t>(0);
  StreamedMember document{
      "word/document.xml", [done, paragraphs, w](std::string& out) {
        if (*done == 0) out += kXmlDeclaration + "<w:document xmlns:w=\"" + w + "\"><w:body>";
        for (int batch = 0; batch < 256 && *done < paragraphs; ++batch) {
          const uint64_t i = ++*done;
          // Two runs make the reader join text within a paragraph, and xml:space keeps the second
          // run's leading space significant. A paragraph has 24 + 12 Chinese characters and four
          // digits, 40 characters without spaces, so 200,000 paragraphs give 8 million.
          out +=
              "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:rPr><w:b/>"
              "</w:rPr><w:t>" +
              phrase(i, 12) + "</w:t></w:r><w:r><w:t xml:space=\"preserve\"> " + phrase(i + 1, 6) +
              " 2024</w:t></w:r></w:p>";
        }
        if (*done < paragraphs) return true;
        out += "<w:sectPr/></w:body></w:document>";
        return false;
      }};
  std::vector<StreamedMember> members;
  members.push_back(whole("_rels/.rels", relationships({{"officeDocument", "word/document.xml"}})));
  members.push_back(std::move(document));
  write_streamed_zip(path, std::move(members));
}

// The mark covers the whole process life and never falls. A later file's figure therefore includes
// the peaks of generation and of the files measured before it.
double peak_mib() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Adds up the uncompressed sizes recorded in the archive's directory without inflating anything.
// An entry whose record cannot be read is left out of the sum.
uint64_t inflated_bytes(const fs::path& path) {
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, nullptr);
  uint64_t total = 0;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) == 0) total += stat.size;
  }
  // Closes the archive without writing anything back.
  zip_discard(archive);
  return total;
}

// Returns only the time; the digest is computed to cost the work and then dropped. Opening the
// file and setting up the hash are inside the timed span.
double read_and_hash(const fs::path& path) {
  const auto start = std::chrono::steady_clock::now();
  FILE* file = std::fopen(path.c_str(), "rb");
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  std::vector<char> buffer(1 << 20);
  size_t n = 0;
  // Blocks of up to 1 MiB keep memory flat whatever the file size, and the last, shorter block is
  // hashed by its actual length n.
  while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
    EVP_DigestUpdate(context, buffer.data(), n);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
  std::fclose(file);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The three parsers share this signature, so one function can measure them all. The unit count
// comes from the caller, not from the result, so it must be the number that was generated.
void measure(const char* label, const fs::path& path, uint64_t units, const char* unit_name,
             quorvane::parsers::ParseResult (*reader)(const fs::path&,
                                                      const quorvane::parsers::ByteSource&)) {
  const double file_mb = static_cast<double>(fs::file_size(path)) / 1e6;
  const double xml_mb = static_cast<double>(inflated_bytes(path)) / 1e6;
  const double floor_s = read_and_hash(path);
  // Taken before the reader runs, so the rise from this value to the final peak is what the reader
  // added.
  const double floor_peak = peak_mib();
  // Opening the byte source is part of the timed span, as opening the file is in the floor.
  const auto start = std::chrono::steady_clock::now();
  const quorvane::parsers::ParseResult result =
      reader(path, quorvane::parsers::ByteSource::open(path));
  const double read_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %.1f MB file, %.1f MB XML, %s, %lld content chars, scale %lld%s\n", label,
              file_mb, xml_mb, result.status.c_str(), static_cast<long long>(result.content_length),
              static_cast<long long>(result.document_scale), result.scale_unit.c_str());
  std::printf("  floor (read + SHA-256): %.4f s, %.1f MB/s, peak %.1f MiB\n", floor_s,
              file_mb / floor_s, floor_peak);
  // The result is still alive when the peak is read. As an example of the rate, 200,000 rows in 2
  // s print as 100000 rows/s.
  std::printf(
      "  reader:                 %.3f s, %.0f %s/s, %.1f MB/s file, %.1f MB/s XML, "
      "peak %.1f MiB\n",
      read_s, static_cast<double>(units) / read_s, unit_name, file_mb / read_s, xml_mb / read_s,
      peak_mib());
  std::printf("  reader / floor:         %.0fx; text %.1f MB, %zu warnings\n", read_s / floor_s,
              static_cast<double>(result.text.size()) / 1e6, result.layout_warnings.size());
}

int run(int argc, char** argv) {
  uint64_t rows = 200'000;
  uint64_t slides = 500;
  uint64_t paragraphs = 200'000;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    // An option without a following value matches no branch and its default stays. Text that is
    // not a number is read as 0, which yields a file with no rows, slides or paragraphs.
    if (std::strcmp(argv[i], "--rows") == 0 && has_value)
      rows = std::strtoull(argv[++i], nullptr, 10);
    else if (std::strcmp(argv[i], "--slides") == 0 && has_value)
      slides = std::strtoull(argv[++i], nullptr, 10);
    else if (std::strcmp(argv[i], "--paragraphs") == 0 && has_value)
      paragraphs = std::strtoull(argv[++i], nullptr, 10);
    else if (std::strcmp(argv[i], "--keep") == 0)
      keep = true;
  }

  const fs::path folder =
      fs::temp_directory_path() / ("quorvane-bench-ooxml-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // The three files are generated before anything is measured, so the peak printed below belongs
  // to generation and is the lower bound of the later figures.
  write_workbook(folder / "big.xlsx", rows);
  write_presentation(folder / "deck.pptx", slides);
  write_document(folder / "long.docx", paragraphs);
  std::printf("generated in %s (peak %.1f MiB)\n", folder.c_str(), peak_mib());

  measure("xlsx", folder / "big.xlsx", rows, "rows", quorvane::parsers::parse_xlsx);
  measure("pptx", folder / "deck.pptx", slides, "slides", quorvane::parsers::parse_pptx);
  measure("docx", folder / "long.docx", paragraphs, "paragraphs", quorvane::parsers::parse_docx);

  // With --keep the files remain in the folder whose path was printed after generation.
  if (!keep) fs::remove_all(folder);
  return 0;
}

}  // namespace

// Turns an exception from generating or reading into a message on stderr and exit status 1.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_ooxml: %s\n", error.what());
    return 1;
  }
}
