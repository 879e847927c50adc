// Builds small PDF files for reader tests: one page per text, each text drawn
// in a standard font, so extraction gives the text back.

#ifndef QUORVANE_TESTS_SUPPORT_PDF_WRITER_H_
#define QUORVANE_TESTS_SUPPORT_PDF_WRITER_H_

#include <string>
#include <vector>

namespace quorvane::testing {

// A valid PDF with one page per entry of `pages` (ASCII text only; an empty
// text gives a page without text). The text is drawn near the top left of a
// letter-size page; `page_entries` are added to every page's dictionary
// (for example "/CropBox [0 0 60 60]").
std::string make_pdf(const std::vector<std::string>& pages, const std::string& page_entries = "");

// A one-page PDF of a few kilobytes whose page draws a form that draws the
// next form `width` times, `depth` levels deep, the last one drawing text:
// width^depth draws for any reader that follows them all.
std::string make_nested_forms_pdf(int width, int depth);

}  // namespace quorvane::testing

#endif  // QUORVANE_TESTS_SUPPORT_PDF_WRITER_H_
