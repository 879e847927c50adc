// The spreadsheet reader: sheet titles and cell texts of an .xlsx workbook,
// its worksheet count, and layout warnings about titles above the header,
// multi-row headers and formulas.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/models/vocabulary.h"
#include "quorvane/parsers/ooxml/zip_archive.h"
#include "quorvane/parsers/readers.h"
#include "quorvane/parsers/text_collector.h"
#include "quorvane/parsers/xlsx/merge_scan.h"
#include "quorvane/parsers/xlsx/workbook.h"
#include "quorvane/text/unicode.h"

namespace quorvane::parsers {

namespace {

// Rows 1..kHeaderRows form the header area.
constexpr int64_t kHeaderRows = 10;

// Pieces in which worksheet members are read for the merge scan.
constexpr size_t kScanChunkBytes = 64 * 1024;

// The value counts of rows 1..10, indexed by row number.
using HeaderCounts = std::array<int64_t, kHeaderRows + 1>;

// A pre-header sheet has a title, a note or blank rows above its header:
// among its non-empty rows 1-10, one of the 2nd-4th holds two values or
// more, while the first is not row 1 or holds a single value.
bool is_preheader_sheet(const HeaderCounts& counts) {
  std::vector<std::pair<int64_t, int64_t>> kept;  // (row, value count)
  for (int64_t row = 1; row <= kHeaderRows; ++row) {
    if (counts[row] > 0) kept.emplace_back(row, counts[row]);
  }
  if (kept.empty()) return false;
  const auto [first_row, first_count] = kept.front();
  bool header_follows = false;
  for (size_t i = 1; i < kept.size() && i <= 3; ++i) {
    if (kept[i].second >= 2) header_follows = true;
  }
  return header_follows && (first_row > 1 || first_count == 1);
}

bool is_worksheet_member(std::string_view name) {
  constexpr std::string_view kPrefix = "xl/worksheets/sheet";
  constexpr std::string_view kSuffix = ".xml";
  return name.size() >= kPrefix.size() + kSuffix.size() &&
         name.substr(0, kPrefix.size()) == kPrefix &&
         name.substr(name.size() - kSuffix.size()) == kSuffix;
}

struct HeaderMerges {
  int64_t count = 0;
  bool vertical = false;
};

// Finds the merged ranges starting in rows 1-10 of every worksheet member,
// in directory order, by scanning the members' raw bytes.
HeaderMerges scan_header_merges(const ByteSource& source) {
  const ooxml::ZipArchive archive(source);
  HeaderMerges merges;
  const auto on_match = [&merges](const xlsx::MergeRows& rows) {
    if (rows.start_row > kHeaderRows) return;
    ++merges.count;
    if (rows.end_row > rows.start_row) merges.vertical = true;
  };
  std::vector<char> buffer(kScanChunkBytes);
  for (size_t i = 0; i < archive.size(); ++i) {
    if (!is_worksheet_member(archive.name(i))) continue;
    // Each member is searched on its own: no match spans two members.
    xlsx::MergeCellScanner scanner(on_match);
    ooxml::ZipMemberStream member = archive.open(i);
    size_t n = 0;
    while ((n = member.read(buffer.data(), buffer.size())) > 0) {
      scanner.feed(std::string_view(buffer.data(), n));
    }
  }
  return merges;
}

}  // namespace

ParseResult parse_xlsx(const std::filesystem::path& /*path*/, const ByteSource& source) {
  TextCollector parts;
  int64_t formula_count = 0;
  int64_t preheader_sheet_count = 0;
  int64_t sheet_count = 0;
  {
    xlsx::Workbook workbook(source);
    sheet_count = static_cast<int64_t>(workbook.sheets().size());
    for (size_t i = 0; i < workbook.sheets().size(); ++i) {
      parts.add(workbook.sheets()[i].title);
      HeaderCounts counts{};
      workbook.read_rows(i, [&](const xlsx::Row& row) {
        for (const xlsx::Cell& cell : row.cells) {
          parts.add(cell.text);
          if (cell.kind == xlsx::CellKind::kFormula) ++formula_count;
        }
        if (row.number <= kHeaderRows) counts[row.number] = static_cast<int64_t>(row.cells.size());
      });
      if (is_preheader_sheet(counts)) ++preheader_sheet_count;
    }
    workbook.close();
  }

  const HeaderMerges merges = scan_header_merges(source);

  ParseResult result;
  result.status = models::DIRECT;
  result.text = parts.finish();
  result.content_length = text::count_content_characters(result.text);
  result.document_scale = sheet_count;
  result.scale_unit = "个工作表";
  if (merges.vertical || merges.count > preheader_sheet_count) {
    result.layout_warnings.push_back("前10行存在多处或跨行合并单元格，可能是多行表头");
  }
  if (preheader_sheet_count > 0) {
    result.layout_warnings.push_back("正式表头前存在合并标题、说明或空行");
  }
  if (formula_count > 0) {
    result.layout_warnings.push_back("包含" + std::to_string(formula_count) + "个计算公式");
  }
  return result;
}

}  // namespace quorvane::parsers
