// The text of a PDF's pages laid out over each page's media box: the whole
// sheet as drawn, as text extraction tools read a page by default. The crop
// box, the part of the sheet a viewer shows, may leave out text that is
// still the document's; laid out over the crop box, a page whose crop box
// shows a corner of it would seem to hold almost no text.
//
// Internal to the parsers unit: the PDF reader opens and checks documents
// through the library's C++ interface, which lays text out over the crop
// box only, and takes the page text from here.

#ifndef QUORVANE_PARSERS_PDF_PAGE_TEXT_H_
#define QUORVANE_PARSERS_PDF_PAGE_TEXT_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class PDFDoc;

namespace quorvane::parsers {

class PdfPageText {
 public:
  // Opens the PDF in `data`, which must outlive this, with the empty
  // password, as the reader opens it.
  explicit PdfPageText(std::string_view data);
  ~PdfPageText();
  PdfPageText(const PdfPageText&) = delete;
  PdfPageText& operator=(const PdfPageText&) = delete;

  // The text of page `index` (from 0) in the library's physical layout,
  // UTF-8 as the library writes it (not checked); nothing when the
  // document could not be opened this way or has no such page.
  std::optional<std::string> page(int index) const;

 private:
  std::unique_ptr<PDFDoc> document_;
};

}  // namespace quorvane::parsers

#endif  // QUORVANE_PARSERS_PDF_PAGE_TEXT_H_
