/*
 * Both builders list object bodies in a fixed order, because a body's place in the vector becomes
 * its number and references such as "3 0 R" are written from that numbering. write_objects then
 * joins the bodies and builds the cross-reference table from the byte offsets it notes on the way.
 * Inserting a body shifts the numbers after it, so the references must change with it.
 */
#include "tests/support/pdf_writer.h"

#include <cstdio>

namespace quorvane::testing {

namespace {

// Parentheses delimit a PDF string and a backslash starts an escape, so "a(b" becomes "a\(b".
std::string escape_pdf_string(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// A PDF file holding `objects` as objects 1, 2, ... with object 1 the
// catalog.
std::string write_objects(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the append, so it points at the object's number; the first is 9, the length of
    // the header line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // The format fixes an entry at 20 bytes: 10 digits, 5 digits, the letter, three spaces and the
    // newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

std::string make_pdf(const std::vector<std::string>& pages, const std::string& page_entries) {
  // Objects: 1 catalog, 2 page tree, 3 font, then per page: page, content.
  std::vector<std::string> objects;
  std::string kids;
  const int first_page = 4;
  for (size_t i = 0; i < pages.size(); ++i) {
    // Page i is object 4 + 2i and its content 5 + 2i, so two pages give "4 0 R 6 0 R ".
    kids += std::to_string(first_page + 2 * i) + " 0 R ";
  }
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
                    " >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    const int content = static_cast<int>(first_page + 2 * i + 1);
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page_entries +
                      " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                      std::to_string(content) + " 0 R >>");
    std::string stream;
    if (!pages[i].empty()) {
      stream = "BT /F1 10 Tf 20 700 Td (" + escape_pdf_string(pages[i]) + ") Tj ET";
    }
    // An empty text still gets a content object of length 0, which keeps the numbering in step.
    objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
                      "\nendstream");
  }
  return write_objects(objects);
}

std::string make_nested_forms_pdf(int width, int depth) {
  // Objects: 1 catalog, 2 page tree, 3 font, 4 page, 5 page content, then
  // the forms 6, 7, ... each drawing the next.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /X 6 0 R "
      ">> >> /Contents 5 0 R >>",
      "<< /Length 6 >>\nstream\n/X Do \nendstream",
  };
  // Width 3 and depth 2 make object 6 draw /X three times and object 7 hold the text. Each form's
  // own resources bind /X to the next object. Depth must be at least 1, since the page refers to
  // object 6.
  for (int level = 0; level < depth; ++level) {
    const int next = 6 + level + 1;
    std::string stream;
    std::string resources;
    if (level + 1 < depth) {
      for (int i = 0; i < width; ++i) stream += "/X Do ";
      resources = "<< /XObject << /X " + std::to_string(next) + " 0 R >> >>";
    } else {
      stream = "BT /F1 10 Tf 20 700 Td (deep) Tj ET";
      resources = "<< /Font << /F1 3 0 R >> >>";
    }
    objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources " +
                      resources + " /Length " + std::to_string(stream.size()) + " >>\nstream\n" +
                      stream + "\nendstream");
  }
  return write_objects(objects);
}

}  // namespace quorvane::testing
