// A raw look at a PDF file's trailer, for what the PDF library leaves out.
//
// The PDF library opens a document whose encryption it cannot apply (an
// unsupported security handler, or parameters it rejects) as if it were not
// encrypted, and then extracts ciphertext. Whether a document is encrypted
// is stated by its trailer: an /Encrypt entry in the dictionary after a
// `trailer` keyword, or in the dictionary of a cross-reference stream
// (/Type /XRef).

#ifndef QUORVANE_PARSERS_PDF_TRAILER_H_
#define QUORVANE_PARSERS_PDF_TRAILER_H_

#include <cstddef>
#include <string_view>

namespace quorvane::parsers {

// The most bytes the check reads over a whole file, so that a file made of
// nothing but candidate keywords costs no more than this.
inline constexpr size_t kMaxTrailerScanBytes = size_t{16} << 20;

// True when a trailer of the PDF file `data` has an /Encrypt entry whose
// value is a dictionary or an indirect reference (not null). Looks only at
// the dictionary after a `trailer` keyword that starts a line and at the
// dictionary of an object that has /Type /XRef; entries of nested
// dictionaries and text inside strings and comments do not count.
bool declares_encryption(std::string_view data);

}  // namespace quorvane::parsers

#endif  // QUORVANE_PARSERS_PDF_TRAILER_H_
