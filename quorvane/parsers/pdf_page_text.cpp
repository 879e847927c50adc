#include "quorvane/parsers/pdf_page_text.h"

#include <poppler/PDFDoc.h>
#include <poppler/Stream.h>
#include <poppler/TextOutputDev.h>

#include <utility>

namespace quorvane::parsers {

namespace {

void append_text(void* stream, const char* text, int length) {
  static_cast<std::string*>(stream)->append(text, static_cast<size_t>(length));
}

}  // namespace

PdfPageText::PdfPageText(std::string_view data) {
  // The stream reads `data` where it is; the document owns the stream.
  auto* stream = new MemStream(data.data(), 0, static_cast<Goffset>(data.size()), Object(objNull));
  document_ = std::make_unique<PDFDoc>(stream, GooString(""), GooString(""));
  if (!document_->isOk()) document_.reset();
}

PdfPageText::~PdfPageText() = default;

std::optional<std::string> PdfPageText::page(int index) const {
  if (!document_ || index < 0 || index >= document_->getNumPages()) return std::nullopt;
  std::string text;
  // Physical layout, no fixed pitch, reading order, diagonal text kept: the
  // layout of the library's C++ interface.
  TextOutputDev device(append_text, &text, /*physLayoutA=*/true, /*fixedPitchA=*/0,
                       /*rawOrderA=*/false, /*discardDiagA=*/false);
  if (!device.isOk()) return std::nullopt;
  document_->displayPage(&device, index + 1, 72, 72, /*rotate=*/0, /*useMediaBox=*/true,
                         /*crop=*/false, /*printing=*/false);
  return text;
}

}  // namespace quorvane::parsers
