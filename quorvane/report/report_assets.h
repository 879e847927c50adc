// The report's stylesheet and script. Both are kept as real files
// (assets/report.css and assets/report.js) and compiled in as text at build
// time, so the page carries them inside itself.

#ifndef QUORVANE_REPORT_REPORT_ASSETS_H_
#define QUORVANE_REPORT_REPORT_ASSETS_H_

#include <string_view>

namespace quorvane::report {

// The text of assets/report.css.
std::string_view report_stylesheet();

// The text of assets/report.js.
std::string_view report_script();

}  // namespace quorvane::report

#endif  // QUORVANE_REPORT_REPORT_ASSETS_H_
