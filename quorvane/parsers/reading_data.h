// Whether the optional data the PDF reading uses is installed: with the
// CJK character collections (poppler-data), PDFs whose Chinese, Japanese or
// Korean fonts are not embedded read differently than without them.

#ifndef QUORVANE_PARSERS_READING_DATA_H_
#define QUORVANE_PARSERS_READING_DATA_H_

namespace quorvane::parsers {

// True when a poppler data folder with character maps is where the PDF
// library looks for it: share/poppler beside the program or one folder up
// from it (the Windows package), or the system's share/poppler.
bool reading_data_installed();

}  // namespace quorvane::parsers

#endif  // QUORVANE_PARSERS_READING_DATA_H_
