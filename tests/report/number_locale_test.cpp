// The report's numbers do not follow the process's locale: a window toolkit
// or a host program may switch LC_NUMERIC to a locale whose decimal point is
// a comma, and CSS and SVG numbers with a comma are broken markup.

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>

#include "quorvane/models/file_record.h"
#include "quorvane/models/vocabulary.h"
#include "quorvane/report/number_format.h"
#include "quorvane/report/report_page.h"
#include "tests/report/report_records.h"

namespace quorvane::report {
namespace {

// Switches the whole C locale to one with a decimal comma for the life of
// the object.
class CommaDecimalLocale {
 public:
  CommaDecimalLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        active_ = true;
        break;
      }
    }
  }
  ~CommaDecimalLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  bool active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

std::chrono::system_clock::time_point fixed_moment() {
  using namespace std::chrono;
  return sys_days{year{2026} / March / 7} + hours{12};
}

scanner::ScanResult mixed_scan() {
  std::vector<models::FileRecord> records = testing::records_with_issues({{"合同", 3, "内容较短"}});
  records.push_back(testing::with_issues("制度.pdf", ""));
  records[0].use_status = models::READY;
  records[1].use_status = models::NEEDS_WORK;
  records[2].size_bytes = 1536;
  return testing::scan_of(records);
}

// The text around the first place where `a` and `b` differ, or "" when equal.
std::string first_difference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "";
  const size_t from = i < 40 ? 0 : i - 40;
  return "\"" + a.substr(from, 80) + "\" versus \"" + b.substr(from, 80) + "\"";
}

TEST(NumberLocale, NumbersKeepTheFullStopUnderACommaLocale) {
  const std::string page_in_c = render_report(mixed_scan(), "远山科技", fixed_moment);
  CommaDecimalLocale locale;
  // scripts/setup.sh installs locales-all, which carries these locales.
  ASSERT_TRUE(locale.active()) << "no locale with a decimal comma is installed";
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
  ASSERT_STREQ(buffer, "1,5") << "the locale does not use a decimal comma";

  EXPECT_EQ(fixed_text(1.5, 1), "1.5");
  EXPECT_EQ(fixed_text(12.345, 2), "12.35");  // 12.345 is a little above the half in binary
  EXPECT_EQ(fixed_text(0.125, 2), "0.12");    // an exact half rounds to even
  EXPECT_EQ(fixed_text(-0.0, 0), "-0");
  EXPECT_EQ(format_size(1536), "1.5 KB");
  EXPECT_EQ(percent(1, 8), "12%");
  EXPECT_EQ(first_difference(render_report(mixed_scan(), "远山科技", fixed_moment), page_in_c), "");
}

}  // namespace
}  // namespace quorvane::report
