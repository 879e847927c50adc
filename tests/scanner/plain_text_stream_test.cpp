// Plain text is read and summarised a piece at a time; a text file of any
// size must give what reading it whole gives.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "quorvane/parsers/byte_source.h"
#include "quorvane/parsers/parse_document.h"
#include "quorvane/scanner/file_reading.h"
#include "quorvane/scanner/reader_process.h"
#include "tests/support/temp_dir.h"

namespace quorvane::scanner {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string repeated(std::string_view piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// `text` in UTF-16, little-endian, after a byte-order mark, `times` over.
std::string utf16le(std::u16string_view text, size_t times) {
  std::string out = "\xFF\xFE";
  out.reserve(2 + text.size() * 2 * times);
  for (size_t i = 0; i < times; ++i) {
    for (char16_t u : text) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    }
  }
  return out;
}

struct TextFile {
  const char* name;
  std::string bytes;
};

// Files several pieces long, with sensitive traces, white space runs and a
// character NFKC grows eighteen-fold lying across the cuts between pieces;
// a GB18030 file whose first byte that is not UTF-8 comes after the first
// piece; UTF-16; and the files that are refused.
TEST(PlainTextStream, ReadsEveryFileAsReadingItWholeDoes) {
  const std::string line =
      "电话13812345678，卡号 6222 0212 3456 7894，月薪：8000元\uFDFA 机密★\n  ";
  const std::string ascii = repeated("plain ascii text, line after line\n", 50000);
  const std::vector<TextFile> files = {
      {"utf8.txt", "\xEF\xBB\xBF" + repeated(line, 40000)},
      {"gb18030.txt", ascii + "\xb1\xa8\xb8\xe6\xc3\xdc\xbc\xb6\xa3\xba\xc3\xd8\xc3\xdc\n" + ascii},
      {"utf16.md", utf16le(u"合同金额 本合同金额为5元 a@b.com\n", 60000)},
      {"binary.txt", std::string("ab\0cd", 5) + repeated("x", 100)},
      {"undecodable.txt", ascii + "\xFF\xFF\xFF"},
      {"empty.txt", ""},
  };
  TempDir dir;
  for (const TextFile& f : files) {
    const fs::path path = dir.write(f.name, f.bytes);
    const FileReading whole = read_and_summarize(path, parsers::parse_document);
    const FileReading streamed = read_file_and_summarize(path, nullptr);
    EXPECT_EQ(streamed, whole) << f.name;
    const parsers::ByteSource held =
        parsers::ByteSource::held(std::make_shared<const std::string>(f.bytes));
    EXPECT_EQ(read_file_and_summarize(path, &held), whole) << f.name;
  }
}

TEST(PlainTextStream, LargeTextIsReadInAReaderProcessSmallTextInThisOne) {
  EXPECT_FALSE(reads_in_reader_process("a.txt", kTextReadInProcessBytes));
  EXPECT_TRUE(reads_in_reader_process("a.txt", kTextReadInProcessBytes + 1));
  EXPECT_TRUE(reads_in_reader_process("a.MD", kTextReadInProcessBytes + 1));
  EXPECT_TRUE(reads_in_reader_process("a.pdf", 10));
  EXPECT_FALSE(reads_in_reader_process("a.csv", kTextReadInProcessBytes + 1));
}

}  // namespace
}  // namespace quorvane::scanner
