#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#include "quorvane/errors.h"
#include "quorvane/parsers/parse_document.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/temp_dir.h"

namespace quorvane::parsers {
namespace {

using testing::make_pdf;
using testing::TempDir;

struct TextCase {
  const char* name;
  std::string bytes;
  const char* status;
  const char* issue;
  std::string text;
};

TEST(ParseText, EncodingsAndZeroByteCheck) {
  const std::string late_zero = std::string(5000, 'a') + std::string(1, '\0') + "b";
  const TextCase cases[] = {
      {"empty.txt", "", models::DIRECT, "", ""},
      {"utf8.txt", "报告 ok", models::DIRECT, "", "报告 ok"},
      {"bom.txt", "\xEF\xBB\xBF报告", models::DIRECT, "", "报告"},
      {"two-boms.txt", "\xEF\xBB\xBF\xEF\xBB\xBFx", models::DIRECT, "", "\uFEFFx"},
      {"gbk.txt", "\xb1\xa8\xb8\xe6", models::DIRECT, "", "报告"},
      {"utf16le-bom.txt", std::string("\xFF\xFE\xa5\x62\x4a\x54", 6), models::DIRECT, "", "报告"},
      {"utf16be-bom.txt", std::string("\xFE\xFF\x62\xa5\x54\x4a", 6), models::DIRECT, "", "报告"},
      {"utf16-no-bom.txt", std::string("a\0b\0", 4), models::SPECIAL,
       "文字编码异常，建议重新保存文件", ""},
      {"only-bom.txt", "\xFF\xFE", models::DIRECT, "", ""},
      {"late-zero.txt", late_zero, models::DIRECT, "", late_zero},
      {"crlf.md", "a\r\nb\r\n", models::DIRECT, "", "a\r\nb\r\n"},
      // Invalid in UTF-8 and GB18030, odd length for UTF-16.
      {"garbage.txt", "\x80\xFF\xFE", models::SPECIAL, "文字编码异常，建议重新保存文件", ""},
  };
  TempDir dir;
  for (const TextCase& c : cases) {
    const ParseResult r = parse_document(dir.write(c.name, c.bytes));
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.issue, c.issue) << c.name;
    EXPECT_EQ(r.text, c.text) << c.name;
    EXPECT_EQ(r.document_scale, 0) << c.name;
    EXPECT_EQ(r.scale_unit, "") << c.name;
  }
}

TEST(ParseText, ContentLengthCountsContentCharacters) {
  TempDir dir;
  const ParseResult r = parse_document(dir.write("说明.Md", "ab，cd 12 。ＡＢ"));
  EXPECT_EQ(r.status, models::DIRECT);
  EXPECT_EQ(r.content_length, 6);
}

TEST(ParseDocument, DispatchByExtension) {
  struct Case {
    const char* name;
    const char* status;
    const char* issue;
  } cases[] = {
      {"旧合同.doc", models::SPECIAL, "旧版Office文件，建议转换为常用格式"},
      {"OLD.PPT", models::SPECIAL, "旧版Office文件，建议转换为常用格式"},
      {"a.xls", models::SPECIAL, "旧版Office文件，建议转换为常用格式"},
      {"数据.csv", models::UNAVAILABLE, "第一版暂不支持读取此类文件"},
      {"Makefile", models::UNAVAILABLE, "第一版暂不支持读取此类文件"},
      {"ends-with-dot.", models::UNAVAILABLE, "第一版暂不支持读取此类文件"},
      {".txt", models::UNAVAILABLE, "第一版暂不支持读取此类文件"},
      {"photo.jpg", models::UNAVAILABLE, "第一版暂不支持读取此类文件"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const ParseResult r = parse_document(dir.write(c.name, "x"));
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.issue, c.issue) << c.name;
    EXPECT_EQ(r.content_length, 0) << c.name;
  }
}

TEST(ParseDocument, MissingFileIsDamaged) {
  TempDir dir;
  const ParseResult r = parse_document(dir.path() / "gone.txt");
  EXPECT_EQ(r.status, models::SPECIAL);
  EXPECT_EQ(r.issue, "文件可能损坏或格式异常（FileNotFoundError）");
}

// Permission bits and named pipes or devices in a folder are POSIX matters.
#ifndef _WIN32
TEST(ParseDocument, UnreadableFileIsAccessRefused) {
  TempDir dir;
  const auto path = dir.write("locked.txt", "secret");
  std::filesystem::permissions(path, std::filesystem::perms::none);
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {  // running as a privileged user
    std::fclose(f);
    GTEST_SKIP() << "permissions are not enforced for this user";
  }
  const ParseResult r = parse_document(path);
  EXPECT_EQ(r.status, models::SPECIAL);
  EXPECT_EQ(r.issue, "文件无法访问，请检查权限或是否被占用");
}

TEST(ParseDocument, PipesAndDevicesNamedLikeDocumentsAreNeverRead) {
  const char* const special = "文件可能损坏或格式异常（SpecialFileError）";
  TempDir dir;
  // A named pipe without writer: opening must not wait for one.
  for (const char* name : {"pipe.txt", "pipe.docx", "pipe.pdf"}) {
    const auto path = dir.path() / name;
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << name;
    EXPECT_EQ(parse_document(path), special_result(special)) << name;
  }
  // A character device that would give bytes without end.
  const auto zero = dir.path() / "zero.txt";
  if (::mknod(zero.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
    GTEST_SKIP() << "跳过设备文件：没有创建设备文件的权限";
  }
  EXPECT_EQ(parse_document(zero), special_result(special));
}
#endif

TEST(ParseText, HugeFilesAreJudgedWithoutReadingThemWhole) {
  TempDir dir;
  // 3 GB of zeros that take no room on disk: the first bytes show binary.
  const auto sparse = dir.write("sparse.txt", "");
  std::filesystem::resize_file(sparse, 3'000'000'000ULL);
  EXPECT_EQ(parse_document(sparse), special_result("文字编码异常，建议重新保存文件"));
  // Text first, then more than any reader keeps.
  const auto huge = dir.write("huge.txt", std::string(8192, 'a'));
  std::filesystem::resize_file(huge, 3'000'000'000ULL);
  EXPECT_EQ(parse_document(huge), special_result("文件读取异常（TextLimitError）"));
}

TEST(FailureIssue, MapsEachKind) {
  struct Case {
    std::exception_ptr failure;
    const char* issue;
  } cases[] = {
      {std::make_exception_ptr(MissingComponentError("x")), "缺少本地解析组件，请重新安装完整工具"},
      {std::make_exception_ptr(PermissionError("x")), "文件无法访问，请检查权限或是否被占用"},
      {std::make_exception_ptr(BadZipFile("x")), "文件可能损坏或格式异常（BadZipFile）"},
      {std::make_exception_ptr(KeyError("x")), "文件可能损坏或格式异常（KeyError）"},
      {std::make_exception_ptr(EOFError("x")), "文件可能损坏或格式异常（EOFError）"},
      {std::make_exception_ptr(UnicodeDecodeError("x")),
       "文件可能损坏或格式异常（UnicodeDecodeError）"},
      {std::make_exception_ptr(OSError("x")), "文件可能损坏或格式异常（OSError）"},
      {std::make_exception_ptr(PatternLimitError("x")), "文件读取异常（PatternLimitError）"},
      {std::make_exception_ptr(TextLimitError("x")), "文件读取异常（TextLimitError）"},
      {std::make_exception_ptr(UnicodeProcessingError("x")),
       "文件读取异常（UnicodeProcessingError）"},
      {std::make_exception_ptr(std::bad_alloc()), "文件读取异常（MemoryError）"},
  };
  for (const Case& c : cases) {
    try {
      std::rethrow_exception(c.failure);
    } catch (const std::exception& e) {
      EXPECT_EQ(failure_issue(e), c.issue);
    }
  }
}

TEST(ParsePdf, ScanCheckThresholds) {
  struct Case {
    std::vector<std::string> pages;
    const char* status;
    const char* issue;
    int64_t length;
  } cases[] = {
      // Three pages need 30 content characters.
      {{std::string(10, 'a'), std::string(10, 'b'), std::string(9, 'c')},
       models::SPECIAL,
       "疑似扫描文件，需要先识别文字",
       29},
      {{std::string(10, 'a'), std::string(10, 'b'), std::string(10, 'c')}, models::DIRECT, "", 30},
      // One page needs 20.
      {{std::string(19, 'a')}, models::SPECIAL, "疑似扫描文件，需要先识别文字", 19},
      {{std::string(20, 'a')}, models::DIRECT, "", 20},
      {{""}, models::SPECIAL, "疑似扫描文件，需要先识别文字", 0},
  };
  TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    const auto path = dir.write("doc" + std::to_string(n++) + ".PDF", make_pdf(c.pages));
    const ParseResult r = parse_document(path);
    EXPECT_EQ(r.status, c.status) << n;
    EXPECT_EQ(r.issue, c.issue) << n;
    EXPECT_EQ(r.content_length, c.length) << n;
    EXPECT_EQ(r.document_scale, static_cast<int64_t>(c.pages.size())) << n;
    EXPECT_EQ(r.scale_unit, "页") << n;
  }
}

TEST(ParsePdf, PageTextsAreJoinedInOrder) {
  TempDir dir;
  const ParseResult r = parse_document(
      dir.write("a.pdf", make_pdf({"first page text here", "", "second page with more words"})));
  EXPECT_EQ(r.status, models::DIRECT);
  EXPECT_EQ(r.text, "first page text here\nsecond page with more words");
}

// A page is read over its whole sheet (its media box), as text extraction
// tools read it: a crop box showing only a corner of the sheet hides none
// of its text, and the file is no "scanned" one.
TEST(ParsePdf, TextOutsideTheCropBoxIsRead) {
  TempDir dir;
  const std::string text = "quarterly report of the sales department";
  const ParseResult r =
      parse_document(dir.write("cropped.pdf", make_pdf({text}, "/CropBox [0 0 60 60]")));
  EXPECT_EQ(r.status, models::DIRECT);
  EXPECT_EQ(r.text, text);
  EXPECT_EQ(r.document_scale, 1);
}

// A page tree that announces one page more than it holds: the reader counts
// the announced pages, and the missing one cannot be extracted.
std::string pdf_with_one_missing_page(const std::vector<std::string>& pages) {
  std::string pdf = make_pdf(pages);
  const std::string count = "/Count " + std::to_string(pages.size());
  const size_t at = pdf.find(count);
  // Same length, so the cross-reference offsets stay valid.
  pdf.replace(at, count.size(), "/Count " + std::to_string(pages.size() + 1));
  return pdf;
}

TEST(ParsePdf, FailedPagesAfterTheScanCheck) {
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    const char* issue;
    std::string text;
  } cases[] = {
      // Three pages with 40 content characters pass the scan check; the
      // missing page is reported and the other pages' text is kept.
      {"failed.pdf",
       {std::string(20, 'a'), std::string(20, 'b')},
       "有1页文字读取异常，建议重新导出文件",
       std::string(20, 'a') + "\n" + std::string(20, 'b')},
      // Three pages with 20 content characters fail both checks: only the
      // scan text is given.
      {"both.pdf",
       {std::string(10, 'a'), std::string(10, 'b')},
       "疑似扫描文件，需要先识别文字",
       std::string(10, 'a') + "\n" + std::string(10, 'b')},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const ParseResult r = parse_document(dir.write(c.name, pdf_with_one_missing_page(c.pages)));
    EXPECT_EQ(r.status, models::SPECIAL) << c.name;
    EXPECT_EQ(r.issue, c.issue) << c.name;
    EXPECT_EQ(r.text, c.text) << c.name;
    EXPECT_EQ(r.content_length, static_cast<int64_t>(c.text.size()) - 1) << c.name;
    EXPECT_EQ(r.document_scale, 3) << c.name;
    EXPECT_EQ(r.scale_unit, "页") << c.name;
  }
}

TEST(ParsePdf, DamagedFilesBecomeFailureTexts) {
  TempDir dir;
  const std::string good = make_pdf({"some text that is long enough to pass"});
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.pdf", ""},
      {"garbage.pdf", "%PDF-1.4 nothing else"},
      {"random.pdf", std::string("\x00\x13\x88\xff\x10\x99", 6)},
      {"truncated.pdf", good.substr(0, good.size() / 3)},
  };
  for (const auto& c : cases) {
    const ParseResult r = parse_document(dir.write(c.name, c.bytes));
    EXPECT_EQ(r.status, models::SPECIAL) << c.name;
    EXPECT_NE(r.issue, "") << c.name;
    EXPECT_EQ(r.issue.find("文件读取异常"), std::string::npos) << c.name << r.issue;
  }
}

TEST(ParsePdf, ChineseInAStandardFontThatIsNotEmbedded) {
  // The font is only named, so the text maps through the Adobe-GB1
  // character collection of poppler-data (installed by scripts/setup.sh);
  // without it the page reads as a scan.
  const ParseResult r = parse_document(std::filesystem::path(QUORVANE_SOURCE_DIR) /
                                       "tests/fixtures/cjk_font_not_embedded.pdf");
  EXPECT_EQ(r.status, models::DIRECT) << r.issue;
  // The line breaks between the two lines are the PDF library's.
  EXPECT_TRUE(r.text.starts_with("关于做好年度预算编制工作的通知\n")) << r.text;
  EXPECT_TRUE(r.text.ends_with("\n各部门应于三月底前提交本部门预算草案。")) << r.text;
  EXPECT_EQ(r.content_length, 33);
  EXPECT_EQ(r.document_scale, 1);
}

TEST(ParsePdf, EncryptionThePdfLibraryCannotApplyIsStillEncryption) {
  // The library opens these as unencrypted documents; their trailers say
  // otherwise. The contents here happen to be plain, real ones would read
  // as ciphertext.
  const std::string page = "readable text for the whole page";
  const auto with_trailer_entries = [&page](const std::string& entries) {
    std::string pdf = make_pdf({page});
    const size_t at = pdf.find("/Root 1 0 R >>");
    return pdf.replace(at, 14, "/Root 1 0 R " + entries + " >>");
  };
  const struct {
    const char* name;
    std::string bytes;
    bool encrypted;
  } cases[] = {
      {"unsupported-version.pdf",
       with_trailer_entries("/Encrypt << /Filter /Standard /V 9 /R 9 /Length 128 /P -4 "
                            "/O (0123456789abcdef0123456789abcdef) "
                            "/U (0123456789abcdef0123456789abcdef) >>"),
       true},
      {"incomplete-standard.pdf", with_trailer_entries("/Encrypt << /Filter /Standard /V 1 >>"),
       true},
      {"unknown-handler.pdf", with_trailer_entries("/Encrypt << /Filter /FOPN_foweb /V 1 >>"),
       true},
      {"null.pdf", with_trailer_entries("/Encrypt null"), false},
      {"word-in-text.pdf", make_pdf({page + " trailer << /Encrypt 1 0 R >>"}), false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const ParseResult r = parse_document(dir.write(c.name, c.bytes));
    if (c.encrypted) {
      EXPECT_EQ(r.status, models::SPECIAL) << c.name;
      EXPECT_EQ(r.issue, "文件已加密，需要提供可读取版本") << c.name;
      EXPECT_EQ(r.document_scale, 0) << c.name;
      EXPECT_EQ(r.text, "") << c.name;
    } else {
      EXPECT_EQ(r.status, models::DIRECT) << c.name << r.issue;
    }
  }
}

// Encrypts with qpdf when it is installed (the test command installs it).
bool encrypt(const std::filesystem::path& in, const std::filesystem::path& out,
             const std::string& user_password) {
  if (std::system("command -v qpdf >/dev/null 2>&1") != 0) return false;
  const std::string command = "qpdf --encrypt '" + user_password + "' owner 256 -- '" +
                              in.string() + "' '" + out.string() + "'";
  return std::system(command.c_str()) == 0;
}

TEST(ParsePdf, EncryptedFiles) {
  TempDir dir;
  const auto plain = dir.write("plain.pdf", make_pdf({"readable text for the whole page"}));
  const auto open = dir.path() / "open.pdf";
  const auto locked = dir.path() / "locked.pdf";
  if (!encrypt(plain, open, "") || !encrypt(plain, locked, "secret")) {
    GTEST_SKIP() << "qpdf is not installed";
  }
  const ParseResult readable = parse_document(open);
  EXPECT_EQ(readable.status, models::DIRECT);
  EXPECT_EQ(readable.text, "readable text for the whole page");

  const ParseResult refused = parse_document(locked);
  EXPECT_EQ(refused.status, models::SPECIAL);
  EXPECT_EQ(refused.issue, "文件已加密，需要提供可读取版本");
  EXPECT_EQ(refused.document_scale, 0);
  EXPECT_EQ(refused.scale_unit, "");
  EXPECT_EQ(refused.text, "");
}

}  // namespace
}  // namespace quorvane::parsers
