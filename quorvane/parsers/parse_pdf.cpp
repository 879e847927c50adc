#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "quorvane/errors.h"
#include "quorvane/parsers/pdf_page_text.h"
#include "quorvane/parsers/pdf_trailer.h"
#include "quorvane/parsers/readers.h"
#include "quorvane/parsers/text_collector.h"
#include "quorvane/text/unicode.h"

namespace quorvane::parsers {

namespace {

constexpr const char* kEncryptedIssue = "文件已加密，需要提供可读取版本";

// A one-page PDF without content, the least that makes the library set up
// a page's graphics state.
constexpr char kBlankPage[] =
    "%PDF-1.4\n1 0 obj <</Type /Catalog /Pages 2 0 R>> endobj\n"
    "2 0 obj <</Type /Pages /Kids [3 0 R] /Count 1>> endobj\n"
    "3 0 obj <</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]>> endobj\n"
    "trailer <</Root 1 0 R>>\n";

// Prepares the PDF library once, before any document is read:
//  - it reports syntax problems on stderr by default; damaged files are
//    common input, so its messages are dropped;
//  - it builds the colour profiles every page's graphics state starts from
//    on first use, in shared variables and without a lock, so two threads
//    reading their first pages at once race; a blank page read here first
//    builds them while no other reader can start;
//  - it builds its global tables (character names, encodings, fonts) when
//    a first document opens and drops them when the last one closes, which
//    for one document read after another costs more than reading a small
//    one; the blank page is kept open for the life of the process, so the
//    tables are built once.
void prepare_library() {
  static std::once_flag once;
  std::call_once(once, [] {
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    std::unique_ptr<poppler::document> blank(
        poppler::document::load_from_raw_data(kBlankPage, sizeof kBlankPage - 1));
    if (blank && blank->pages() > 0) {
      const std::unique_ptr<poppler::page> page(blank->create_page(0));
      if (page) page->text();
    }
    static const poppler::document* const kept_open = blank.release();
    static_cast<void>(kept_open);
  });
}

// The text of one page as valid UTF-8, laid out over its media box (see
// PdfPageText), or over its crop box when the document does not open that
// way; false when the page cannot be read. The library builds a page's
// text whole; a page whose text could not fit beside the pages already
// collected is refused before it is copied.
bool page_text(const poppler::document& document, const PdfPageText& sheets, int index,
               const TextCollector& pages, std::string& out) {
  std::unique_ptr<poppler::page> page(document.create_page(index));
  if (!page) return false;
  if (std::optional<std::string> sheet = sheets.page(index)) {
    pages.check_room(sheet->size());
    // Extracted text may hold unpaired surrogates; keep the result valid.
    out = text::sanitize_utf8(*sheet);
    return true;
  }
  // Every UTF-16 unit becomes at least one UTF-8 byte.
  const poppler::ustring units = page->text();
  pages.check_room(units.size());
  const poppler::byte_array utf8 = units.to_utf8();
  out = text::sanitize_utf8(std::string_view(utf8.data(), utf8.size()));
  return true;
}

}  // namespace

ParseResult parse_pdf(const std::filesystem::path& path, const ByteSource& source) {
  prepare_library();
  std::string storage;
  const std::string_view data = source.whole(storage, path);
  poppler::byte_array bytes(data.begin(), data.end());
  std::unique_ptr<poppler::document> document(poppler::document::load_from_data(&bytes));
  if (!document) throw PdfReadError("the file could not be opened as a PDF document");

  // unlock() answers whether the document is still locked.
  if (document->is_locked() && document->unlock("", "")) {
    return special_result(kEncryptedIssue);
  }
  // A document the library opened without applying its encryption (an
  // unsupported security handler or parameters) would give ciphertext: its
  // trailer still says it is encrypted.
  if (!document->is_encrypted() && declares_encryption(data)) {
    return special_result(kEncryptedIssue);
  }

  const int page_count = std::max(0, document->pages());
  // Pages may all draw one compressed content stream, so the text is not
  // bounded by the file's size: the collector limits it.
  TextCollector pages;
  const PdfPageText sheets(data);
  int64_t failed_pages = 0;
  for (int i = 0; i < page_count; ++i) {
    std::string page;
    if (page_text(*document, sheets, i, pages, page)) {
      pages.add(std::move(page));
    } else {
      ++failed_pages;
    }
  }

  ParseResult result;
  result.text = pages.finish();
  result.content_length = text::count_content_characters(result.text);
  result.document_scale = page_count;
  result.scale_unit = "页";
  if (page_count > 0 &&
      result.content_length < std::max<int64_t>(20, static_cast<int64_t>(page_count) * 10)) {
    result.status = models::SPECIAL;
    result.issue = "疑似扫描文件，需要先识别文字";
  } else if (failed_pages > 0) {
    result.status = models::SPECIAL;
    result.issue = "有" + std::to_string(failed_pages) + "页文字读取异常，建议重新导出文件";
  } else {
    result.status = models::DIRECT;
  }
  return result;
}

}  // namespace quorvane::parsers
