/*
 * Checks the HTML of the report, both as a whole page and as the fragments it is built from. Page
 * tests call render_report with a fixed clock and search the string for markup; fragment tests
 * call the chart, card and row functions directly and often compare the complete output. Expected
 * strings include attributes and spacing, so a harmless change of markup fails here as well.
 * Together they hold the page to a fixed order of sections, to escaped outside text and to
 * embedded assets instead of external ones.
 */
#include "quorvane/report/report_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quorvane/contact_assets/branding.h"
#include "quorvane/report/report_assets.h"
#include "tests/report/report_records.h"

namespace quorvane::report {
namespace {

using testing::scan_of;
using testing::with_issues;

// Noon (UTC) on 7 March 2026: the same calendar day in nearly every zone.
std::chrono::system_clock::time_point fixed_moment() {
  using namespace std::chrono;
  return sys_days{year{2026} / March / 7} + hours{12};
}

// The search resumes one character after each hit, so overlapping matches would count separately.
// Needles such as "<section>" cannot overlap themselves, and for them this is a plain count.
size_t occurrences(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// A source file's text with LF line ends, as it is compiled in.
std::string read_source(const std::string& relative) {
  // QUORVANE_SOURCE_DIR has to be defined by the build as a string literal. Binary mode keeps the
  // bytes as they are on every platform, which leaves the removal of carriage returns to the erase
  // below. A file that cannot be opened gives an empty text rather than an error.
  std::ifstream in(std::string(QUORVANE_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  std::string text = out.str();
  std::erase(text, '\r');
  return text;
}

// Sets only the use status on top of with_issues, which is all that the status charts and example
// lists below need to vary.
models::FileRecord with_status(std::string path, const char* status, std::string issues = "") {
  models::FileRecord record = with_issues(std::move(path), std::move(issues));
  record.use_status = status;
  return record;
}

TEST(CompanyText, ChoiceThenTrim) {
  scanner::ScanResult contracts = scan_of({});
  scanner::ScanResult drive_root = scan_of({});
  drive_root.root = "/";
  scanner::ScanResult trailing = scan_of({});
  trailing.root = "/data/合同/";
  // A missing or empty name falls back to the last folder of the scan root, even if the root ends
  // in a slash, and a bare "/" gives a generic word. A typed name is trimmed, the ideographic
  // space U+3000 included.
  struct Case {
    const scanner::ScanResult* result;
    std::optional<std::string> typed;
    const char* expected;
  } cases[] = {
      {&contracts, std::nullopt, "合同"},
      {&contracts, "", "合同"},
      {&contracts, "  远山科技 ", "远山科技"},
      {&contracts, "\u3000远山科技\u3000", "远山科技"},
      {&contracts, "   ", ""},  // chosen before trimming
      {&drive_root, std::nullopt, "企业"},
      {&trailing, std::nullopt, "合同"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scanner::company_text(*c.result, c.typed), c.expected) << c.typed.value_or("(none)");
  }
}

TEST(RenderReport, PageSkeletonInDocumentOrder) {
  // The link target is the id of the contact dialog, which appears further down in the same list
  // of landmarks.
  const std::string kOpener =
      "<a class=\"cta-button\" id=\"open-contact-modal\" href=\"#contact-modal\">"
      "免费预约30分钟报告解读</a>";
  const std::string page = render_report(scan_of({}), std::nullopt, fixed_moment);
  const std::vector<std::string> landmarks = {
      "<!doctype html>",
      "<html lang=\"zh-CN\">",
      "<meta charset=\"utf-8\">",
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">",
      "<title>合同Quorvane报告</title>",
      "<style>",
      "</head>",
      "<div class=\"report\">",
      "<header class=\"hero\">",
      "<div class=\"eyebrow\">合同</div>",
      "<h1>Quorvane报告</h1>",
      "<p class=\"subtitle\">本次共盘点 0 份资料</p>",
      "<span>体检日期：2026年03月07日</span><span>体检范围：合同</span>",
      "<main>",
      "<span class=\"section-no\">01</span>体检结论与关键指标",
      "<div class=\"lead\">",
      "<div class=\"metrics\">",
      "<span class=\"section-no\">02</span>现有资料是什么",
      "<h3>格式分布</h3>",
      "<h3>文档长度分布</h3>",
      "<span class=\"section-no\">03</span>现有资料能不能用",
      "<div class=\"status-stack\">",
      "<h3 style=\"margin-top:26px\">三种结果是怎么判断的</h3>",
      "<div class=\"standards\">",
      "<span class=\"section-no\">04</span>最需要处理的问题",
      "<thead><tr><th>主要问题</th><th>涉及文档举例</th><th>建议处理方式</th></tr></thead>",
      "<div class=\"actions\"><strong>建议按这个顺序开始整改：</strong><ol>",
      "<span class=\"section-no\">05</span>建议规划的知识库",
      "<div class=\"kb-grid\">",
      "<section class=\"cta\">",
      kOpener,
      "<p class=\"footnote\">",
      "</main>",
      "<div class=\"contact-modal\" id=\"contact-modal\"",
      "<script>",
      "</body>",
      "</html>",
  };
  // Each search starts behind the previous match, so a landmark that occurs only earlier in the
  // page counts as missing. This is what turns a list of strings into a check of their order.
  size_t last = 0;
  for (const std::string& landmark : landmarks) {
    const size_t at = page.find(landmark, last);
    // Must stop the test on failure: adding a length to npos would wrap round to a small offset,
    // and later searches would start from a meaningless place.
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << landmark;
    last = at + landmark.size();
  }
  // The loop accepts the first landmark anywhere in the page; this requires it at the very start.
  EXPECT_EQ(page.rfind("<!doctype html>", 0), 0u);
  // Matches only tags without attributes, so the five numbered sections count and the
  // call-to-action section, which has a class, does not.
  EXPECT_EQ(occurrences(page, "<section>"), 5u);
  EXPECT_EQ(occurrences(page, "<li>"), 6u);  // the six steps of the action list
}

TEST(RenderReport, EmbedsTheStylesheetScriptAndBrandingAndLoadsNothing) {
  const std::string page = render_report(scan_of({}), std::nullopt, fixed_moment);
  // Compares the compiled-in assets with the files in the source tree, so an edited file that was
  // not built in again shows up here. The checks after it require the same text inside the page,
  // unescaped.
  EXPECT_EQ(report_stylesheet(), read_source("quorvane/report/assets/report.css"));
  EXPECT_EQ(report_script(), read_source("quorvane/report/assets/report.js"));
  EXPECT_NE(page.find("<style>\n" + std::string(report_stylesheet()) + "</style>"),
            std::string::npos);
  EXPECT_NE(page.find("<script>\n" + std::string(report_script()) + "</script>"),
            std::string::npos);
  EXPECT_NE(page.find(std::string("<div class=\"brand-line\">") + contact_assets::BRAND_NAME +
                      "<br><span style=\"font-weight:400;font-size:14px;opacity:.8\">" +
                      contact_assets::BRAND_POSITIONING + "</span></div>"),
            std::string::npos);
  EXPECT_NE(page.find(std::string("<span>手机/微信：") + contact_assets::CONTACT + "</span>"),
            std::string::npos);
  EXPECT_NE(
      page.find(std::string("<span>微信公众号：") + contact_assets::WECHAT_OFFICIAL + "</span>"),
      std::string::npos);
  EXPECT_NE(page.find(std::string("<span>小红书：") + contact_assets::XIAOHONGSHU + "</span>"),
            std::string::npos);
  EXPECT_NE(page.find("<img src=\"data:image/jpeg;base64,/9j/"), std::string::npos);
  EXPECT_NE(page.find(std::string("alt=\"") + contact_assets::CONTACT_PERSON + "个人微信二维码\""),
            std::string::npos);
  // These are searched for in the whole page, visible text, stylesheet and script included. A link
  // added to an asset or to the branding texts would therefore fail this test even if the browser
  // never loaded it.
  for (const char* remote : {"http:", "https:", "url(", "@import", "src=\"/", "src=\"."}) {
    EXPECT_EQ(page.find(remote), std::string::npos) << remote;
  }
}

TEST(RenderReport, OutsideTextsAreEscapedEverywhere) {
  // Markup is placed in each kind of outside text the page shows: path, issues, display type,
  // knowledge base plan, scan root and company name. The number in each alert tells the sources
  // apart when a check fails.
  models::FileRecord hostile = with_status("<img src=x onerror=alert(1)>.txt", models::NEEDS_WORK,
                                           "内容较短<script>alert(2)</script>");
  hostile.display_type = "<svg onload=alert(3)>";
  models::KnowledgeBasePlan plan{"<i>库</i>", "描述&说明", 1, "\"现状\"", "'问题'"};
  scanner::ScanResult result = scan_of({hostile}, {plan});
  // The last folder already contains an entity. Its ampersand has to be escaped again, giving
  // "&amp;amp;", so that the reader sees the folder name exactly as it is on disk.
  result.root = "/data/<b>&amp;";

  const std::string page = render_report(result, "A<B & \"C\" 'D'", fixed_moment);
  // One name covers the less-than sign, the ampersand and both kinds of quote; the quotes matter
  // where a text ends up inside an attribute.
  EXPECT_NE(page.find("<title>A&lt;B &amp; &quot;C&quot; &#x27;D&#x27;Quorvane报告</title>"),
            std::string::npos);
  EXPECT_NE(page.find("<div class=\"eyebrow\">A&lt;B &amp; &quot;C&quot; &#x27;D&#x27;</div>"),
            std::string::npos);
  EXPECT_NE(page.find("<span>体检范围：&lt;b&gt;&amp;amp;</span>"), std::string::npos);
  EXPECT_NE(page.find("<strong>&lt;img src=x onerror=alert(1)&gt;.txt</strong>"),
            std::string::npos);
  EXPECT_NE(page.find("内容较短&lt;script&gt;alert(2)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("<h3>&lt;i&gt;库&lt;/i&gt;</h3>"), std::string::npos);
  EXPECT_NE(page.find("<p>描述&amp;说明</p>"), std::string::npos);
  EXPECT_NE(page.find("<dd>&quot;现状&quot;</dd>"), std::string::npos);
  EXPECT_NE(page.find("<dd>&#x27;问题&#x27;</dd>"), std::string::npos);

  // No outside text became markup: the only image is the QR code, the only
  // script is the page's own, and no tag from the inputs survives.
  EXPECT_EQ(occurrences(page, "<img"), 1u);
  EXPECT_EQ(occurrences(page, "<script"), 1u);
  // The last entry looks for a piece of the file name with its closing bracket unescaped, which
  // would reveal half-escaped text that the tag searches miss.
  for (const char* tag : {"<b>", "<i>", "<svg onload", "alert(1)>"}) {
    EXPECT_EQ(page.find(tag), std::string::npos) << tag;
  }
}

// How many `article` elements are open at `at` in `html`.
int open_articles(const std::string& html, size_t at) {
  // Depth is the number of opening tags minus closing tags before the position. The opening needle
  // has no closing bracket, so tags with a class count, and it cannot match a closing tag because
  // of the slash.
  const std::string before = html.substr(0, at);
  return static_cast<int>(occurrences(before, "<article")) -
         static_cast<int>(occurrences(before, "</article>"));
}

TEST(RenderReport, UsabilityPanelHoldsNoteHeadingAndStandards) {
  const std::string page = render_report(scan_of({}), std::nullopt, fixed_moment);
  const size_t begin = page.find("<span class=\"section-no\">03</span>");
  const size_t end = page.find("</section>", begin);
  // Has to come before substr, which throws when the start position is npos.
  ASSERT_NE(begin, std::string::npos);
  const std::string section = page.substr(begin, end - begin);
  for (const char* inside : {"<div class=\"status-stack\">", "<p class=\"note\">“可以直接解析”",
                             "<h3 style=\"margin-top:26px\">", "<div class=\"standards\">"}) {
    // Searched within the third section only, so the same markup elsewhere in the page cannot
    // satisfy the check.
    const size_t at = section.find(inside);
    ASSERT_NE(at, std::string::npos) << inside;
    // The standard cards are articles themselves, but the element that wraps them opens before the
    // first card, so the depth there is still that of the panel.
    EXPECT_EQ(open_articles(section, at), 1) << inside;
  }
  // At the end of the section the count is back at zero, so no article is left open to swallow the
  // sections after it.
  EXPECT_EQ(open_articles(section, section.size()), 0);
}

TEST(RenderReport, EmptyScan) {
  const std::string page = render_report(scan_of({}), std::nullopt, fixed_moment);
  EXPECT_NE(page.find("<p class=\"subtitle\">本次共盘点 0 份资料</p>"), std::string::npos);
  // Only the background ring, a centre of 0 and an empty legend.
  EXPECT_EQ(occurrences(page, "<circle"), 1u);
  EXPECT_NE(page.find("class=\"donut-number\">0</text>"), std::string::npos);
  EXPECT_NE(page.find("<ul class=\"legend\"></ul>"), std::string::npos);
  // The five length bins are drawn with empty bars, while the row for unreadable files is absent,
  // which the search for its label below confirms.
  EXPECT_EQ(occurrences(page, "<div class=\"bar-row\">"), 5u);
  EXPECT_EQ(occurrences(page, "width:0.00%"), 5u);
  EXPECT_EQ(page.find("暂无法统计"), std::string::npos);
  // Containers without content are still written, so the page keeps its structure and no section
  // disappears when there is nothing to show.
  EXPECT_NE(page.find("<div class=\"status-stack\"></div>"), std::string::npos);
  EXPECT_EQ(occurrences(page, "0份 · 0%"), 6u);  // status legend and standard cards
  EXPECT_EQ(page.find("<ul class=\"status-example-list\">"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"bar-chart\"></div>"), std::string::npos);
  EXPECT_NE(page.find("<tbody><tr><td colspan=\"3\">未发现集中问题</td></tr></tbody>"),
            std::string::npos);
  EXPECT_NE(page.find("<div class=\"kb-grid\"><p class=\"empty\">暂无足够资料形成候选知识库建议。"
                      "</p></div>"),
            std::string::npos);
}

TEST(RenderReport, ScopeNamesWhatCouldNotBeReached) {
  scanner::ScanResult result = scan_of({});
  const std::string complete = render_report(result, std::nullopt, fixed_moment);
  // A scan without access errors has no such sentence at all, not one with a count of zero.
  EXPECT_EQ(complete.find("无法访问"), std::string::npos);

  // 1234 copies of one message, enough to show the thousands separator in the count.
  result.access_errors.assign(1234, "/data/合同/锁定: [Errno 13] Permission denied");
  const std::string page = render_report(result, std::nullopt, fixed_moment);
  EXPECT_NE(page.find("<span>体检范围：合同</span><span>另有1,234处文件夹或文件无法访问，"
                      "未计入本次体检。</span></div>"),
            std::string::npos);
  // The error texts themselves are never shown.
  EXPECT_EQ(page.find("Permission denied"), std::string::npos);
}

TEST(RenderReport, CompanyOfBlanksGivesBareTitle) {
  // Blanks are not an empty name, so there is no fallback to the folder name; trimming then leaves
  // nothing, and the title is the bare report name.
  const std::string page = render_report(scan_of({}), "   ", fixed_moment);
  EXPECT_NE(page.find("<title>Quorvane报告</title>"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"eyebrow\"></div>"), std::string::npos);
}

TEST(DonutChart, SegmentsFollowOneAnother) {
  // One type with all the records fills the ring, so its dash is the full length of 439.823 and
  // the gap is zero. The offset is written with a minus sign even when it is zero.
  const std::string single = donut_chart({{"Word", 3}}, 3);
  EXPECT_NE(single.find("stroke=\"#2563eb\" stroke-width=\"28\" "
                        "stroke-dasharray=\"439.823 0.000\" stroke-dashoffset=\"-0.000\" "
                        "transform=\"rotate(-90 100 100)\""),
            std::string::npos);
  EXPECT_NE(single.find("<strong>3份 · 100%</strong>"), std::string::npos);

  // With 1 of 4 records the first dash is a quarter of the ring, 109.956, and its gap is the
  // remaining 329.867. The second segment is shifted by exactly the length of the first, so it
  // begins where that one ends.
  const std::string two = donut_chart({{"PDF", 1}, {"其他", 3}}, 4);
  EXPECT_NE(two.find("stroke=\"#f59e0b\" stroke-width=\"28\" "
                     "stroke-dasharray=\"109.956 329.867\" stroke-dashoffset=\"-0.000\""),
            std::string::npos);
  // Colours do not follow the position: Word and PDF each come first in their chart and still
  // differ.
  EXPECT_NE(two.find("stroke=\"#94a3b8\" stroke-width=\"28\" "
                     "stroke-dasharray=\"329.867 109.956\" stroke-dashoffset=\"-109.956\""),
            std::string::npos);
  EXPECT_NE(two.find("<li><span class=\"legend-dot\" style=\"background:#94a3b8\"></span>"
                     "<span>其他</span><strong>3份 · 75%</strong></li>"),
            std::string::npos);
  EXPECT_NE(two.find("class=\"donut-number\">4</text>"), std::string::npos);
  // The number in the centre is the total, grouped by thousands.
  EXPECT_NE(donut_chart({{"Word", 1234}}, 1234).find(">1,234</text>"), std::string::npos);
}

TEST(BarChart, ScaledToTheLargestCount) {
  // The largest count, 4000, sets the 100% mark, so a count of 1 is 0.025% and prints as 0.03%. A
  // zero keeps its row with an empty bar. The label is escaped, and the whole string is compared
  // to fix the default width and colour as well.
  EXPECT_EQ(
      bar_chart({{"a<b", 1}, {"c", 4000}, {"d", 0}}),
      "<div class=\"bar-chart\">"
      "<div class=\"bar-row\"><span class=\"bar-label\" style=\"width:130px\">a&lt;b</span>"
      "<span class=\"bar-track\"><span class=\"bar-fill\" "
      "style=\"width:0.03%;background:#2563eb\"></span></span><strong>1份</strong></div>"
      "<div class=\"bar-row\"><span class=\"bar-label\" style=\"width:130px\">c</span>"
      "<span class=\"bar-track\"><span class=\"bar-fill\" "
      "style=\"width:100.00%;background:#2563eb\"></span></span><strong>4,000份</strong></div>"
      "<div class=\"bar-row\"><span class=\"bar-label\" style=\"width:130px\">d</span>"
      "<span class=\"bar-track\"><span class=\"bar-fill\" "
      "style=\"width:0.00%;background:#2563eb\"></span></span><strong>0份</strong></div>"
      "</div>");
  // Colour and label width can be overridden; a single row is its own maximum and fills the track.
  EXPECT_NE(bar_chart({{"x", 1}}, "#f59e0b", 150)
                .find("style=\"width:150px\">x</span><span class=\"bar-track\"><span "
                      "class=\"bar-fill\" style=\"width:100.00%;background:#f59e0b\">"),
            std::string::npos);
}

TEST(StatusChart, SegmentsOnlyForStatusesWithRecords) {
  // 1234 usable and 2 unusable records make 1236, hence widths of 99.8382% and 0.1618%. Four
  // decimals keep the small segment visible as a number where the rounded labels say 100% and 0%.
  std::vector<models::FileRecord> records(1234, with_status("r", models::READY));
  records.push_back(with_status("b1", models::NOT_READY));
  records.push_back(with_status("b2", models::NOT_READY));
  const std::string chart = status_chart(scan_of(records));
  // The middle status has no records, so it gets no segment but keeps its line in the legend. The
  // title attribute carries the plain number 1234, while the legend groups it as 1,234.
  EXPECT_EQ(chart,
            "<div class=\"status-stack\">"
            "<span style=\"width:99.8382%;background:#16a34a\" title=\"可直接使用 1234份\"></span>"
            "<span style=\"width:0.1618%;background:#dc2626\" title=\"暂不能使用 2份\"></span>"
            "</div><div class=\"status-legend\">"
            "<div><i style=\"background:#16a34a\"></i><span>可直接使用</span>"
            "<strong>1,234份 · 100%</strong></div>"
            "<div><i style=\"background:#f59e0b\"></i><span>整理后使用</span>"
            "<strong>0份 · 0%</strong></div>"
            "<div><i style=\"background:#dc2626\"></i><span>暂不能使用</span>"
            "<strong>2份 · 0%</strong></div>"
            "</div>");
}

TEST(UseStatusStandards, CardsWithExamplesForTheTwoStatusesThatNeedWork) {
  std::vector<models::FileRecord> records = {with_status("a.docx", models::READY)};
  // Four records of one status are one more than the three examples a card shows, which leaves a
  // remainder of 1. With the single usable record the total is five, hence 20% and 80%.
  for (int i = 1; i <= 4; ++i) {
    records.push_back(
        with_status("w" + std::to_string(i) + ".docx", models::NEEDS_WORK, "内容较短"));
  }
  const std::string cards = use_status_standards(scan_of(records));
  EXPECT_NE(cards.find("<article class=\"standard-card ready\"><div><h3>可直接使用</h3>"
                       "<strong>1份 · 20%</strong></div><p>正文可读取，"),
            std::string::npos);
  EXPECT_NE(cards.find("<article class=\"standard-card work\"><div><h3>整理后使用</h3>"
                       "<strong>4份 · 80%</strong></div><p>"),
            std::string::npos);
  // The advice is appended to the issue text of the record, so the example reads as one sentence.
  EXPECT_NE(cards.find("<ul class=\"status-example-list\"><li><strong>w1.docx</strong>"
                       "<span>内容较短，需整理后再入库。</span></li>"),
            std::string::npos);
  EXPECT_NE(cards.find("<li class=\"more\">另有 1 份，请在《文档整改清单》中查看</li></ul>"),
            std::string::npos);
  EXPECT_EQ(occurrences(cards, "status-example-list"), 1u);  // none for ready, none for empty
  // A status without records gives no list at all, not even an empty one.
  EXPECT_EQ(status_examples(scan_of(records), models::NOT_READY), "");
}

TEST(ProblemRows, RowPerProblemWithExamplesAndAdvice) {
  std::vector<models::FileRecord> records;
  // Five records are one more than the limit of four examples for a problem, so the closing line
  // reports 1.
  for (int i = 1; i <= 5; ++i) {
    records.push_back(with_issues("s" + std::to_string(i) + ".docx", "内容较短"));
  }
  const scanner::ScanResult result = scan_of(records);
  const std::string rows = problem_rows(result, top_problems(result));
  // Position zero means that the output starts with this row, with nothing written before it.
  EXPECT_EQ(rows.find("<tr><td><strong>内容为空或过少</strong><div class=\"problem-count\">5份"
                      "</div></td><td><ul class=\"example-list\"><li><strong>s1.docx</strong>"
                      "<span>内容较短</span></li>"),
            0u);
  // The closing line has a class on its list item and is therefore not counted among the four
  // examples.
  EXPECT_EQ(occurrences(rows, "<li><strong>"), 4u);
  EXPECT_NE(rows.find("<li class=\"more\">另有 1 份，请在《文档整改清单》中查看</li></ul></td>"
                      "<td class=\"recommendation\">打开原文件核对是否为空"),
            std::string::npos);
  // Exactly four records fill the list without a remainder, and the closing line has to be
  // missing.
  EXPECT_EQ(problem_examples(
                scan_of(std::vector<models::FileRecord>(records.begin(), records.begin() + 4)),
                "内容为空或过少")
                .find("class=\"more\""),
            std::string::npos);
}

TEST(KnowledgeBaseCards, PendingCardIsMarked) {
  // The second plan is recognised by its name, models::PENDING. Its empty texts test that the
  // description fields are still written.
  const scanner::ScanResult result =
      scan_of({}, {{"制度流程库", "制度与流程", 1200, "现状", "问题"},
                   {models::PENDING, "待人工确认", 3, "", ""}});
  const std::string cards = knowledge_base_cards(result);
  // The pending card differs from the other only by the extra class; the count is grouped by
  // thousands and empty descriptions stay as empty elements.
  EXPECT_EQ(cards,
            "<article class=\"kb-card\"><div class=\"kb-head\"><h3>制度流程库</h3>"
            "<strong>1,200份</strong></div><p>制度与流程</p><dl><div><dt>当前情况</dt><dd>现状</dd>"
            "</div><div><dt>主要问题</dt><dd>问题</dd></div></dl></article>"
            "<article class=\"kb-card pending\"><div class=\"kb-head\"><h3>待确认资料</h3>"
            "<strong>3份</strong></div><p>待人工确认</p><dl><div><dt>当前情况</dt><dd></dd>"
            "</div><div><dt>主要问题</dt><dd></dd></div></dl></article>");
}

TEST(MetricCards, ToneIsASecondClass) {
  const std::string cards = metric_cards(scan_of({}));
  // The needle ends with a space, so a card without a tone after the first class would not be
  // counted.
  EXPECT_EQ(occurrences(cards, "<article class=\"metric-card "), 6u);
  EXPECT_EQ(cards.find("<article class=\"metric-card blue\"><span>总文档数</span><strong>0份"
                       "</strong><small>本次盘点的全部资料</small></article>"),
            0u);
  EXPECT_NE(cards.find("<article class=\"metric-card red\"><span>暂无法解析</span>"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvane::report
