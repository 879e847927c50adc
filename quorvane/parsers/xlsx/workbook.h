// A streaming, read-only reader of .xlsx workbooks.
//
//   Workbook workbook(path);                    // open read-only
//   for (size_t i = 0; i < workbook.sheets().size(); ++i)
//     workbook.read_rows(i, [](const Row& row) { ... });
//   workbook.close();                           // or let it go
//
// Worksheets are found through the package relationships, in workbook
// order; chart sheets are not worksheets. Rows are streamed from the sheet
// XML one at a time; only cells holding a value are reported (an empty
// string is a value), and a row absent from the file is an empty row. Formulas are kept as
// formulas: a formula cell's value is its formula text with a leading "=" (each cell of a shared
// formula gets its own text, references moved; a data table's formula reads
// TABLE(row input,column input)), never a computed value. Value texts follow
// value_text.h; dates and times are recognised from the cell's number format in the workbook's date
// system.
//
// A Workbook belongs to one caller at a time; separate workbooks can be read
// on separate threads. Failures are exceptions of quorvane/errors.h:
// BadZipFile for a file that is not a ZIP archive, KeyError for a missing
// part or relationship, XmlSyntaxError for malformed XML, ValueError for
// invalid values (a cell reference, a number, a shared-string index).

#ifndef QUORVANE_PARSERS_XLSX_WORKBOOK_H_
#define QUORVANE_PARSERS_XLSX_WORKBOOK_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quorvane/parsers/byte_source.h"

namespace quorvane::parsers::xlsx {

enum class CellKind : uint8_t {
  kText,      // shared, inline or formula-result strings
  kNumber,    // whole or real numbers
  kBoolean,   // "True" / "False"
  kError,     // "#DIV/0!", "#N/A"...
  kDateTime,  // a date and time, or a time alone
  kDuration,  // a number shown as elapsed time ([h]:mm:ss)
  kFormula,   // "=" followed by the formula text
};

struct Cell {
  int64_t column = 0;  // 1-based: A = 1
  CellKind kind = CellKind::kText;
  std::string text;  // empty only for a text value that is the empty string

  bool operator==(const Cell&) const = default;
};

struct Row {
  int64_t number = 0;       // 1-based sheet row number
  std::vector<Cell> cells;  // the cells holding a value, in column order

  bool operator==(const Row&) const = default;
};

struct SheetInfo {
  std::string title;
  std::string part;  // the worksheet's part name in the package

  bool operator==(const SheetInfo&) const = default;
};

class Workbook {
 public:
  // Opens the workbook at `path` read-only and reads its sheet list. Throws
  // when the file is not a readable workbook or a worksheet part is missing.
  explicit Workbook(const std::filesystem::path& path);
  // Reads the workbook from `source`, which it keeps.
  explicit Workbook(const ByteSource& source);
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // The worksheets in workbook order.
  const std::vector<SheetInfo>& sheets() const { return sheets_; }

  // True when the workbook counts dates from 1904.
  bool date1904() const { return date1904_; }

  // Streams the rows of worksheet `index` to `on_row`, in increasing row
  // number; rows missing in between are empty. A row whose number is not
  // above the previous row's is taken as the next row, and likewise for
  // cells within a row. Exceptions from `on_row` pass through.
  void read_rows(size_t index, const std::function<void(const Row&)>& on_row);

  // Releases the file. Reading after close throws ValueError.
  void close();

 private:
  struct Package;
  std::unique_ptr<Package> package_;
  std::vector<SheetInfo> sheets_;
  bool date1904_ = false;
};

}  // namespace quorvane::parsers::xlsx

#endif  // QUORVANE_PARSERS_XLSX_WORKBOOK_H_
