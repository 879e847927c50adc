// The figures of the report: key-figure cards, format families, document
// lengths and the conclusion. Pure functions of one finished scan result.

#ifndef QUORVANE_REPORT_REPORT_FIGURES_H_
#define QUORVANE_REPORT_REPORT_FIGURES_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvane/models/vocabulary.h"
#include "quorvane/scanner/scan_result.h"

namespace quorvane::report {

// One key-figure card.
struct Metric {
  std::string label;
  std::string value;  // already formatted
  std::string note;
  std::string tone = "blue";  // "blue", "green", "orange" or "red"

  bool operator==(const Metric&) const = default;
};

struct NamedColor {
  std::string_view name;
  std::string_view color;
};

// The colour of each format family, in family order.
inline constexpr std::array<NamedColor, 6> TYPE_COLORS = {{
    {"Word", "#2563eb"},
    {"PDF", "#f59e0b"},
    {"Excel", "#10b981"},
    {"PPT", "#ef4444"},
    {"文本", "#8b5cf6"},
    {"其他", "#94a3b8"},
}};

// The colour of each use status, in status order.
inline constexpr std::array<NamedColor, 3> STATUS_COLORS = {{
    {models::READY, "#16a34a"},
    {models::NEEDS_WORK, "#f59e0b"},
    {models::NOT_READY, "#dc2626"},
}};

// The colour of `name` in `table`; the colour of "其他" for a name not in it.
template <size_t N>
std::string_view color_of(const std::array<NamedColor, N>& table, std::string_view name) {
  for (const NamedColor& entry : table) {
    if (entry.name == name) return entry.color;
  }
  return "#94a3b8";
}

// A document-length class: lengths from `lower` up to, not including,
// `upper`; the last class has no upper bound (upper < 0).
struct LengthBin {
  std::string_view label;
  int64_t lower;
  int64_t upper;
};

inline constexpr std::array<LengthBin, 5> kLengthBins = {{
    {"500字以内", 0, 500},
    {"500～2,000字", 500, 2000},
    {"2,000～5,000字", 2000, 5000},
    {"5,000～10,000字", 5000, 10000},
    {"10,000字以上", 10000, -1},
}};

// Labels with counts, in display order.
using CountList = std::vector<std::pair<std::string, int64_t>>;

// The six key-figure cards in card order.
std::vector<Metric> metrics(const scanner::ScanResult& result);

// The format families (display type up to "（", anything unknown as "其他")
// with their counts, in TYPE_COLORS order, leaving out families with none.
CountList grouped_types(const scanner::ScanResult& result);

// The five length bins counted over the directly readable records, then
// ("暂无法统计", n) when n records are not directly readable.
CountList length_distribution(const scanner::ScanResult& result);

// The note under the length chart.
std::string length_distribution_note(const scanner::ScanResult& result);

// The five sentences of the conclusion.
std::vector<std::string> conclusion_paragraphs(const scanner::ScanResult& result);

// The number of records whose parse status is `status`.
int64_t count_parse_status(const scanner::ScanResult& result, std::string_view status);

// The records in a duplicate group, a version group or both (each once).
int64_t duplicate_document_count(const scanner::ScanResult& result);

// The distinct duplicate-group labels plus the distinct version-group labels.
int64_t duplicate_group_count(const scanner::ScanResult& result);

}  // namespace quorvane::report

#endif  // QUORVANE_REPORT_REPORT_FIGURES_H_
