/*
 * Streams the XML of one worksheet and hands each row, with the kinds and texts of its cells, to a
 * callback. The handler goes by element depth: start tags prepare the row, the cell and the target
 * for character data, `characters` fills the matching buffer, and the end of a cell turns the
 * collected parts into at most one entry of the row. A row is passed on when it closes, and its
 * storage is then reused. Shared formulas are remembered for the whole sheet, so a cell can use
 * only those defined before it.
 */
#include "quorvane/parsers/xlsx/worksheet.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "quorvane/errors.h"
#include "quorvane/parsers/ooxml/xml_reader.h"
#include "quorvane/parsers/text_collector.h"
#include "quorvane/parsers/xlsx/cell_reference.h"
#include "quorvane/parsers/xlsx/formula_shift.h"
#include "quorvane/parsers/xlsx/value_text.h"

namespace quorvane::parsers::xlsx {

namespace {

using ooxml::Ns;
using ooxml::XmlAttributes;
using ooxml::XmlName;

std::string_view trim_xml_space(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int64_t> parse_count(std::string_view text) {
  text = trim_xml_space(text);
  int64_t value = 0;
  // from_chars reads a minus but no plus, so "+5" fails here and "-5" fails by the test for
  // negative values. Leftover text as in "12a" and overflow also give nothing.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

// The formula a shared-formula group was defined with, and the cell that
// defined it.
struct SharedFormula {
  std::string text;
  CellPosition anchor;
};

// Which text the character data of the current element belongs to.
enum class Target : uint8_t { kNone, kFormula, kValue, kInline };

// Holds references to the strings, styles and callback, so these must outlive it. One object
// serves one sheet: the last row number and the formula groups are not reset.
class WorksheetHandler : public ooxml::XmlHandler {
 public:
  WorksheetHandler(SharedStrings& strings, CellStyles& styles, bool date1904,
                   const std::function<void(const Row&)>& on_row)
      : strings_(strings), styles_(styles), date1904_(date1904), on_row_(on_row) {}

  void start_element(const XmlName& name, const XmlAttributes& attributes) override {
    // Counted before the namespace test, and counted back before it in end_element, so foreign
    // elements do not shift the levels of the others.
    ++depth_;
    if (depth_ == 1) {
      if (!name.is(Ns::kSpreadsheet, "worksheet")) throw ValueError("工作表部件不是工作表");
      return;
    }
    if (name.ns != Ns::kSpreadsheet) return;
    if (depth_ == 2) {
      in_sheet_data_ = name.local == "sheetData";
    } else if (!in_sheet_data_) {
      return;
    } else if (depth_ == 3 && name.local == "row") {
      start_row(attributes);
    } else if (depth_ == 4 && in_row_ && name.local == "c") {
      start_cell(attributes);
    } else if (depth_ == 5 && in_cell_) {
      if (name.local == "f") {
        has_formula_ = true;
        formula_type_ = attributes.get(Ns::kNone, "t").value_or("");
        // Only the presence of `ref` counts: it marks the cell that defines a shared group.
        formula_ref_ = attributes.get(Ns::kNone, "ref").has_value();
        formula_group_ = attributes.get(Ns::kNone, "si").value_or("");
        if (formula_type_ == "dataTable") data_table_ = data_table_formula(attributes);
        target_ = Target::kFormula;
      } else if (name.local == "v") {
        has_value_ = true;
        target_ = Target::kValue;
      } else if (name.local == "is") {
        has_inline_ = true;
      }
    } else if (has_inline_ && in_cell_) {
      // Inside <is>: <t> directly or inside a run <r>, never in <rPh>.
      if (name.local == "rPh") {
        ++phonetic_depth_;
      } else if (name.local == "t" && phonetic_depth_ == 0) {
        target_ = Target::kInline;
        // Each <t> is collected and decoded by itself; `inline_` holds what the earlier runs gave.
        raw_.clear();
      }
    }
  }

  void end_element(const XmlName& name) override {
    const int depth = depth_--;
    if (name.ns != Ns::kSpreadsheet || !in_sheet_data_) return;
    if (depth == 2) {
      in_sheet_data_ = false;
    } else if (depth == 3 && in_row_) {
      in_row_ = false;
      // The callback gets a reference to the row that start_row clears for the next one, so a
      // receiver that keeps it must copy it.
      on_row_(row_);
    } else if (depth == 4 && in_cell_) {
      in_cell_ = false;
      // The cell is decided only at its end, because formula and value come as separate child
      // elements.
      finish_cell();
    } else if (target_ == Target::kInline && name.local == "t") {
      // Decoding waits for the end tag, so an escape split between two calls of `characters` is
      // still read whole. Runs are joined: "ab" and "cd" give "abcd".
      append_bounded(inline_, decode_escaped_text(raw_));
      target_ = Target::kNone;
    } else if (name.local == "rPh" && phonetic_depth_ > 0) {
      --phonetic_depth_;
    } else if (depth == 5) {
      // Ends the collecting, so white space between <f> and <v> gets into neither text.
      target_ = Target::kNone;
    }
  }

  void characters(std::string_view text) override {
    switch (target_) {
      case Target::kFormula:
        append_bounded(formula_, text);
        break;
      case Target::kValue:
        append_bounded(value_, text);
        break;
      case Target::kInline:
        append_bounded(raw_, text);
        break;
      case Target::kNone:
        break;
    }
  }

 private:
  void start_row(const XmlAttributes& attributes) {
    int64_t number = last_row_ + 1;
    if (const auto r = attributes.get(Ns::kNone, "r")) {
      const std::optional<int64_t> given = parse_count(*r);
      if (!given || *given < 1 || *given > kMaxRow) {
        throw ValueError("行号无效：" + std::string(*r));
      }
      // Keeps row numbers increasing: after row 5, a row marked 3 becomes 6, while one marked 9
      // stays 9.
      number = std::max(*given, last_row_ + 1);
    }
    last_row_ = number;
    row_.number = number;
    row_.cells.clear();
    row_bytes_ = 0;
    last_column_ = 0;
    in_row_ = true;
  }

  void start_cell(const XmlAttributes& attributes) {
    int64_t column = last_column_ + 1;
    if (const auto r = attributes.get(Ns::kNone, "r")) {
      const std::optional<CellPosition> position = parse_cell_reference(trim_xml_space(*r));
      if (!position) throw ValueError("单元格引用无效：" + std::string(*r));
      // The same rule for columns: after column 3, a cell marked "A7" gets column 4. Only the
      // column of the reference is used; the row number comes from the row element.
      column = std::max(position->column, last_column_ + 1);
    }
    last_column_ = column;
    column_ = column;
    type_ = attributes.get(Ns::kNone, "t").value_or("n");
    // A missing or unreadable style index counts as style 0 and is no error.
    style_ =
        static_cast<size_t>(parse_count(attributes.get(Ns::kNone, "s").value_or("0")).value_or(0));
    // The formula's type, group and table text are not cleared here: they are read only when
    // `has_formula_` is set, and <f> sets them together with it.
    has_formula_ = has_value_ = has_inline_ = false;
    formula_.clear();
    value_.clear();
    inline_.clear();
    phonetic_depth_ = 0;
    target_ = Target::kNone;
    in_cell_ = true;
  }

  // A data table's formula is stored as its input cells only, r1 and r2;
  // its text is the one the spreadsheet shows for it: TABLE(row input,
  // column input), a one-variable table leaving one of the two out.
  static std::string data_table_formula(const XmlAttributes& attributes) {
    const auto flag = [&attributes](std::string_view name) {
      const std::string_view value = attributes.get(Ns::kNone, name).value_or("");
      return value == "1" || value == "true";
    };
    const std::string first(trim_xml_space(attributes.get(Ns::kNone, "r1").value_or("")));
    const std::string second(trim_xml_space(attributes.get(Ns::kNone, "r2").value_or("")));
    // With r1 "B1" and r2 "B2", dt2D gives "TABLE(B1,B2)". Without it only r1 is used: dtr gives
    // "TABLE(B1,)", and neither flag gives "TABLE(,B1)".
    if (flag("dt2D")) return "TABLE(" + first + "," + second + ")";
    if (flag("dtr")) return "TABLE(" + first + ",)";
    return "TABLE(," + first + ")";
  }

  // The formula of the current cell, with shared formulas filled in; empty
  // when the cell has none.
  std::string cell_formula() {
    if (!has_formula_) return {};
    if (formula_type_ == "dataTable") return data_table_;
    if (formula_type_ != "shared" || formula_group_.empty()) return formula_;
    const CellPosition here{row_.number, column_};
    if (!formula_.empty()) {
      // A later definition with the same group replaces the earlier one; text without `ref` serves
      // its own cell alone.
      if (formula_ref_) shared_[formula_group_] = SharedFormula{formula_, here};
      return formula_;
    }
    const auto group = shared_.find(formula_group_);
    // The empty result makes finish_cell go on to the cell's stored value.
    if (group == shared_.end()) return {};
    // With the anchor at C2 and this cell at D5, the formula is shifted by 3 rows and 1 column.
    return shift_formula(group->second.text, here.row - group->second.anchor.row,
                         here.column - group->second.anchor.column);
  }

  // A row is held whole until it ends, and one shared string may fill
  // every cell of it: the row's text is limited like a document's.
  void add(CellKind kind, std::string text) {
    row_bytes_ += text.size();
    check_text_bytes(row_bytes_);
    row_.cells.push_back(Cell{column_, kind, std::move(text)});
  }

  // True for the cell types whose value is a text as stored: an empty one
  // is still a value.
  bool text_type() const {
    return type_ != "s" && type_ != "b" && type_ != "e" && type_ != "d" && type_ != "n";
  }

  void finish_cell() {
    std::string formula = cell_formula();
    if (!formula.empty()) {
      // The formula goes before the stored result, which is dropped.
      add(CellKind::kFormula, "=" + formula);
      return;
    }
    // A string value is present even when empty (shared, inline or stored
    // in the cell); only a cell without a value is left out.
    if (type_ == "inlineStr" && has_inline_) {
      add(CellKind::kText, std::move(inline_));
      return;
    }
    // An empty <v> thus leaves out a number or shared-string cell, while a "str" cell with one
    // becomes an empty text.
    if (!has_value_ || (value_.empty() && !text_type())) return;
    if (type_ == "s") {
      const std::optional<int64_t> index = parse_count(value_);
      if (!index) throw ValueError("共享字符串编号无效");
      add(CellKind::kText, strings_.get(static_cast<size_t>(*index)));
    } else if (type_ == "b") {
      const std::string_view flag = trim_xml_space(value_);
      if (flag == "1" || flag == "true") {
        add(CellKind::kBoolean, "True");
      } else if (flag == "0" || flag == "false") {
        add(CellKind::kBoolean, "False");
      } else {
        throw ValueError("逻辑值无效");
      }
    } else if (type_ == "e") {
      add(CellKind::kError, value_);
    } else if (type_ == "d") {
      // Text that iso_datetime_text cannot read comes back unchanged and is still reported as
      // kDateTime.
      add(CellKind::kDateTime, iso_datetime_text(value_));
    } else if (type_ == "n") {
      add_number();
    } else {
      // "str", "inlineStr" without <is>, and unknown types: text.
      add(CellKind::kText, decode_escaped_text(value_));
    }
  }

  void add_number() {
    const std::optional<StoredNumber> number = parse_stored_number(value_);
    if (!number) throw ValueError("数值无效");
    switch (styles_.kind(style_)) {
      case NumberFormatKind::kDateTime:
        // A serial with no date, such as -1, leaves the switch and is reported as a plain number.
        if (auto date = serial_datetime_text(number->value, date1904_)) {
          add(CellKind::kDateTime, std::move(*date));
          return;
        }
        break;
      case NumberFormatKind::kDuration:
        add(CellKind::kDuration, duration_text(number->value));
        return;
      case NumberFormatKind::kNumber:
        break;
    }
    add(CellKind::kNumber, number_text(*number));
  }

  SharedStrings& strings_;
  CellStyles& styles_;
  const bool date1904_;
  const std::function<void(const Row&)>& on_row_;

  int depth_ = 0;
  bool in_sheet_data_ = false;
  bool in_row_ = false;
  bool in_cell_ = false;
  Row row_;
  uint64_t row_bytes_ = 0;  // bytes of text in row_.cells
  int64_t last_row_ = 0;
  int64_t last_column_ = 0;

  int64_t column_ = 0;
  std::string type_;
  size_t style_ = 0;
  bool has_formula_ = false;
  bool has_value_ = false;
  bool has_inline_ = false;
  std::string formula_type_;
  bool formula_ref_ = false;
  std::string formula_group_;
  std::string data_table_;
  std::string formula_;
  std::string value_;
  std::string inline_;
  std::string raw_;
  // Above zero inside <rPh>, where a <t> is not collected.
  int phonetic_depth_ = 0;
  Target target_ = Target::kNone;

  // Keyed by the `si` text as written, and kept to the end of the sheet because later rows may
  // refer to a group.
  std::map<std::string, SharedFormula> shared_;
};

}  // namespace

void read_worksheet(const ooxml::ZipArchive& archive, const std::string& part,
                    SharedStrings& strings, CellStyles& styles, bool date1904,
                    const std::function<void(const Row&)>& on_row) {
  // A new handler for each call keeps formula groups and row numbers from passing between sheets.
  // Rows completed before an invalid cell have already reached `on_row` when the exception is
  // thrown.
  WorksheetHandler handler(strings, styles, date1904, on_row);
  ooxml::parse_xml_part(archive, part, handler);
}

}  // namespace quorvane::parsers::xlsx
