// The number-format kind of each cell style of a workbook, read as far as
// it is needed.
//
// A cell's "s" attribute names an entry of the styles part's cellXfs list;
// that entry's numFmtId names a custom format of the numFmts list or a
// built-in one. Like the shared strings, the part is parsed lazily, only up
// to the highest style asked for.

#ifndef QUORVANE_PARSERS_XLSX_CELL_STYLES_H_
#define QUORVANE_PARSERS_XLSX_CELL_STYLES_H_

#include <memory>
#include <string>

#include "quorvane/parsers/ooxml/xml_reader.h"
#include "quorvane/parsers/ooxml/zip_archive.h"
#include "quorvane/parsers/xlsx/number_format.h"

namespace quorvane::parsers::xlsx {

class CellStyles {
 public:
  // The styles in part `part` of `archive` (which must outlive it); an
  // empty `part` means the workbook has none and every style is a plain
  // number (General). Throws KeyError when the part is missing.
  CellStyles(const ooxml::ZipArchive& archive, const std::string& part);
  ~CellStyles();
  CellStyles(const CellStyles&) = delete;
  CellStyles& operator=(const CellStyles&) = delete;

  // The kind of the number format of style `index`; a plain number for a
  // style the part does not define, or defines past damage in the part.
  NumberFormatKind kind(size_t index);

 private:
  class Handler;
  std::unique_ptr<Handler> handler_;
  std::unique_ptr<ooxml::XmlPartParser> parser_;
};

}  // namespace quorvane::parsers::xlsx

#endif  // QUORVANE_PARSERS_XLSX_CELL_STYLES_H_
