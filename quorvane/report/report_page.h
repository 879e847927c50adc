// The HTML report page: one self-contained document built from a scan result.
//
// Every text that comes from the scanned files, the folder, the user or the
// analysis passes through escape(); fixed texts, numbers, colours, class names
// and the branding constants are inserted as they stand. The fragment
// functions below return markup and are joined without separators.

#ifndef QUORVANE_REPORT_REPORT_PAGE_H_
#define QUORVANE_REPORT_REPORT_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quorvane/report/problem_digest.h"
#include "quorvane/report/report_date.h"
#include "quorvane/report/report_figures.h"
#include "quorvane/scanner/scan_result.h"

namespace quorvane::report {

// The whole page, dated by `clock` (now when empty).
std::string render_report(const scanner::ScanResult& result,
                          const std::optional<std::string>& company_name = std::nullopt,
                          const ReportClock& clock = {});

// `div.lead` with one paragraph per conclusion sentence.
std::string conclusion_html(const scanner::ScanResult& result);

// The six `article.metric-card` elements.
std::string metric_cards(const scanner::ScanResult& result);

// `div.donut-wrap`: an SVG ring with one segment per family and its legend.
std::string donut_chart(const CountList& items, int64_t total);

// `div.bar-chart` with one row per item, bars scaled to the largest count.
std::string bar_chart(const CountList& items, std::string_view color = "#2563eb",
                      int label_width = 130);

// `div.status-stack` (one segment per use status that has records) followed
// by `div.status-legend` (all three statuses).
std::string status_chart(const scanner::ScanResult& result);

// `div.standards` with the three use-status standard cards.
std::string use_status_standards(const scanner::ScanResult& result);

// `ul.status-example-list` for `status`, or "" when it has no examples.
std::string status_examples(const scanner::ScanResult& result, std::string_view status,
                            size_t limit = 3);

// `ul.example-list` of the files that show the problem with `label`.
std::string problem_examples(const scanner::ScanResult& result, std::string_view label,
                             size_t limit = 4);

// The rows of the problem table's body, or its single "未发现集中问题" row.
std::string problem_rows(const scanner::ScanResult& result, const std::vector<ProblemRow>& rows);

// The `article.kb-card` elements, or `p.empty` when there are no plans.
std::string knowledge_base_cards(const scanner::ScanResult& result);

}  // namespace quorvane::report

#endif  // QUORVANE_REPORT_REPORT_PAGE_H_
