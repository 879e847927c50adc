// A workbook's shared string table, read as far as it is needed.
//
// Cells of type "s" name an entry of the table by index. The table part is
// parsed lazily: only up to the highest entry asked for so far, so a huge
// table that the sheets barely use never takes memory in proportion to its
// size. Entries are kept in one buffer. Rich text is flattened (the text of
// its runs joined), phonetic runs are left out and "_xHHHH_" escapes are
// decoded.

#ifndef QUORVANE_PARSERS_XLSX_SHARED_STRINGS_H_
#define QUORVANE_PARSERS_XLSX_SHARED_STRINGS_H_

#include <memory>
#include <string>

#include "quorvane/parsers/ooxml/xml_reader.h"
#include "quorvane/parsers/ooxml/zip_archive.h"

namespace quorvane::parsers::xlsx {

class SharedStrings {
 public:
  // The table in part `part` of `archive` (which must outlive it); an empty
  // `part` means the workbook has no table. Throws KeyError when the part is
  // missing.
  SharedStrings(const ooxml::ZipArchive& archive, const std::string& part);
  ~SharedStrings();
  SharedStrings(const SharedStrings&) = delete;
  SharedStrings& operator=(const SharedStrings&) = delete;

  // The text of entry `index`. Throws ValueError
  // when the table has no such entry, XmlSyntaxError and archive errors when
  // the part is damaged.
  std::string get(size_t index);

 private:
  class Handler;
  std::unique_ptr<Handler> handler_;
  std::unique_ptr<ooxml::XmlPartParser> parser_;
};

}  // namespace quorvane::parsers::xlsx

#endif  // QUORVANE_PARSERS_XLSX_SHARED_STRINGS_H_
