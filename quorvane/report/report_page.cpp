#include "quorvane/report/report_page.h"

#include <algorithm>
#include <numbers>

#include "quorvane/contact_assets/branding.h"
#include "quorvane/platform/platform.h"
#include "quorvane/report/contact_dialog.h"
#include "quorvane/report/escape.h"
#include "quorvane/report/number_format.h"
#include "quorvane/report/report_assets.h"
#include "quorvane/report/status_standards.h"
#include "quorvane/text/unicode.h"

namespace quorvane::report {

namespace {

// `value` with `decimals` digits after a full stop, whatever the locale.
std::string fixed(double value, int decimals) { return fixed_text(value, decimals); }

std::string section_head(const char* number, const char* title) {
  return std::string("<div class=\"section-head\"><h2><span class=\"section-no\">") + number +
         "</span>" + title + "</h2></div>\n";
}

std::string hero(const scanner::ScanResult& result, const std::string& company,
                 const std::string& date) {
  std::string html = "<header class=\"hero\">\n";
  html += "<div class=\"eyebrow\">" + escape(company) + "</div>\n";
  html += "<h1>Quorvane报告</h1>\n";
  html += "<p class=\"subtitle\">本次共盘点 " + count_text(result.total_files()) + " 份资料</p>\n";
  html += "<div class=\"hero-meta\"><span>体检日期：" + date + "</span><span>体检范围：" +
          escape(scanner::folder_name(result.root)) + "</span>";
  // Files and folders the walk could not reach are not in the counts; the
  // report says so rather than present an incomplete count as complete.
  if (!result.access_errors.empty()) {
    html += "<span>" +
            escape("另有" + count_text(static_cast<int64_t>(result.access_errors.size())) +
                   "处文件夹或文件无法访问，未计入本次体检。") +
            "</span>";
  }
  html += "</div>\n";
  html += std::string("<div class=\"brand-line\">") + contact_assets::BRAND_NAME +
          "<br><span style=\"font-weight:400;font-size:14px;opacity:.8\">" +
          contact_assets::BRAND_POSITIONING + "</span></div>\n";
  html += "</header>\n";
  return html;
}

std::string overview_section(const scanner::ScanResult& result) {
  return "<section>\n" + section_head("01", "体检结论与关键指标") + conclusion_html(result) +
         "\n<div class=\"metrics\">" + metric_cards(result) +
         "</div>\n"
         "<p class=\"note\">说明：可直接解析、需特殊处理、暂无法解析三项之和等于总文档数；"
         "疑似重复文档是交叉指标，不参与相加。</p>\n"
         "</section>\n";
}

std::string materials_section(const scanner::ScanResult& result) {
  return "<section>\n" + section_head("02", "现有资料是什么") +
         "<div class=\"two-col\">\n"
         "<article class=\"panel\"><h3>格式分布</h3>" +
         donut_chart(grouped_types(result), result.total_files()) +
         "</article>\n"
         "<article class=\"panel\"><h3>文档长度分布</h3>" +
         bar_chart(length_distribution(result)) + "<p class=\"note\">" +
         escape(length_distribution_note(result)) +
         "</p></article>\n"
         "</div>\n"
         "</section>\n";
}

std::string usability_section(const scanner::ScanResult& result) {
  return "<section>\n" + section_head("03", "现有资料能不能用") + "<article class=\"panel\">" +
         status_chart(result) +
         "\n<p class=\"note\">“可以直接解析”只代表电脑能够读取；是否适合进入知识库，"
         "还要考虑重复版本、敏感信息和内容质量等问题。</p>\n"
         "<h3 style=\"margin-top:26px\">三种结果是怎么判断的</h3>\n" +
         use_status_standards(result) + "\n</article>\n</section>\n";
}

std::string problems_section(const scanner::ScanResult& result) {
  const std::vector<ProblemRow> rows = top_problems(result);
  CountList chart;
  for (const ProblemRow& row : rows) chart.emplace_back(row.label, row.count);
  return "<section>\n" + section_head("04", "最需要处理的问题") + "<article class=\"panel\">" +
         bar_chart(chart, "#f59e0b", 150) +
         "\n<table><thead><tr><th>主要问题</th><th>涉及文档举例</th><th>建议处理方式</th></tr>"
         "</thead><tbody>" +
         problem_rows(result, rows) +
         "</tbody></table>\n"
         "<p class=\"note\">同一份资料可能同时存在多个问题，以上数量不与资料总数直接相加。"
         "敏感信息只显示风险类别和命中数量，不在报告中展示具体号码或原文。</p>\n"
         "</article>\n"
         "<div class=\"actions\"><strong>建议按这个顺序开始整改：</strong><ol>"
         "<li>打开《文档整改清单》，先筛选“优先处理”，给每份资料指定负责人和完成时间；</li>"
         "<li>优先解决无法读取、扫描件、空白内容和乱码问题，处理后抽查正文、表格、数字和日期；</li>"
         "<li>把重复或多版本资料放在一起确认正式版，历史版单独归档，不与正式版同时入库；</li>"
         "<li>把附件和模板集中到统一下载位置，并在相关知识说明中补充下载地址或获取路径；</li>"
         "<li>对含敏感信息的资料确认使用对象：可以脱敏的先脱敏，不能脱敏的放入限制访问的知识库；"
         "</li>"
         "<li>完成一轮整改后重新运行本工具，确认“暂不能使用”和“整理后使用”的数量是否下降。</li>"
         "</ol></div>\n"
         "</section>\n";
}

std::string knowledge_base_section(const scanner::ScanResult& result) {
  return "<section>\n" + section_head("05", "建议规划的知识库") + "<div class=\"kb-grid\">" +
         knowledge_base_cards(result) +
         "</div>\n"
         "<p class=\"note\">以上建议根据文件夹、文件名称和内容中的常见词语自动整理。"
         "正式建设时，还需要结合实际用途和使用范围进行确认。</p>\n"
         "</section>\n";
}

std::string call_to_action_section() {
  std::string html =
      "<section class=\"cta\">\n"
      "<h2>下一步：知识治理</h2>\n"
      "<p>知识库建设，不是只把文件导入系统。在这之前，还要完成版本确认、资料清理、格式处理、"
      "使用范围划分和知识库规划。</p>\n"
      "<p>如果您不知道应该先处理哪些问题，或者希望有人协助完成后续知识治理与知识库建设，"
      "可以免费预约一次30分钟报告解读。我们将结合本次体检结果，帮您确认哪些问题最值得先处理，"
      "以及知识库项目应该从哪里开始。</p>\n"
      "<div class=\"contact-grid\">\n";
  html += std::string("<div class=\"contact-box\"><strong>") + contact_assets::BRAND_NAME +
          "</strong><span>" + contact_assets::BRAND_POSITIONING + "</span><span>手机/微信：" +
          contact_assets::CONTACT + "</span></div>\n";
  html += std::string(
              "<div class=\"contact-box\"><strong>关注更多企业AI实践</strong><span>微信公众号：") +
          contact_assets::WECHAT_OFFICIAL + "</span><span>小红书：" + contact_assets::XIAOHONGSHU +
          "</span></div>\n";
  html +=
      "</div>\n"
      "<div class=\"cta-button-wrap\"><a class=\"cta-button\" id=\"open-contact-modal\" "
      "href=\"#contact-modal\">免费预约30分钟报告解读</a></div>\n"
      "</section>\n";
  return html;
}

// One use status's part of the stacked bar; the title shows the count
// without grouping.
std::string status_segment(const NamedColor& status, int64_t count, int64_t total) {
  const double width =
      total != 0 ? static_cast<double>(count) * 100.0 / static_cast<double>(total) : 0.0;
  return "<span style=\"width:" + fixed(width, 4) + "%;background:" + std::string(status.color) +
         "\" title=\"" + std::string(status.name) + " " + std::to_string(count) + "份\"></span>";
}

std::string status_legend_entry(const NamedColor& status, int64_t count, int64_t total) {
  return "<div><i style=\"background:" + std::string(status.color) + "\"></i><span>" +
         std::string(status.name) + "</span><strong>" + count_text(count) + "份 · " +
         percent(count, total) + "</strong></div>";
}

}  // namespace

std::string render_report(const scanner::ScanResult& result,
                          const std::optional<std::string>& company_name,
                          const ReportClock& clock) {
  const std::string company = scanner::company_text(result, company_name);
  const std::string date = report_date(report_time(clock));

  std::string html =
      "<!doctype html>\n"
      "<html lang=\"zh-CN\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n";
  html += "<title>" + escape(company) + "Quorvane报告</title>\n";
  html += "<style>\n" + std::string(report_stylesheet()) + "</style>\n";
  html += "</head>\n<body>\n<div class=\"report\">\n";
  html += hero(result, company, date);
  html += "<main>\n";
  html += overview_section(result);
  html += materials_section(result);
  html += usability_section(result);
  html += problems_section(result);
  html += knowledge_base_section(result);
  html += call_to_action_section();
  html +=
      "<p class=\"footnote\">本报告由本地工具自动生成，结果用于知识库建设前的初步盘点，"
      "不替代企业内部的业务、法律与安全判断。</p>\n";
  html += "</main>\n</div>\n";
  html += contact_dialog();
  html += "<script>\n" + std::string(report_script()) + "</script>\n";
  html += "</body>\n</html>\n";
  return html;
}

std::string conclusion_html(const scanner::ScanResult& result) {
  std::string html = "<div class=\"lead\">";
  for (const std::string& paragraph : conclusion_paragraphs(result)) {
    html += "<p>" + escape(paragraph) + "</p>";
  }
  return html + "</div>";
}

std::string metric_cards(const scanner::ScanResult& result) {
  std::string html;
  for (const Metric& metric : metrics(result)) {
    html += "<article class=\"metric-card " + escape(metric.tone) + "\"><span>" +
            escape(metric.label) + "</span><strong>" + escape(metric.value) + "</strong><small>" +
            escape(metric.note) + "</small></article>";
  }
  return html;
}

std::string donut_chart(const CountList& items, int64_t total) {
  static constexpr double kCircumference = 2 * std::numbers::pi * 70;
  std::string segments;
  std::string legend;
  double offset = 0;
  for (const auto& [family, count] : items) {
    const double fraction =
        total != 0 ? static_cast<double>(count) / static_cast<double>(total) : 0.0;
    const double length = fraction * kCircumference;
    const std::string color(color_of(TYPE_COLORS, family));
    segments += "<circle cx=\"100\" cy=\"100\" r=\"70\" fill=\"none\" stroke=\"" + color +
                "\" stroke-width=\"28\" stroke-dasharray=\"" + fixed(length, 3) + " " +
                fixed(kCircumference - length, 3) + "\" stroke-dashoffset=\"" + fixed(-offset, 3) +
                "\" transform=\"rotate(-90 100 100)\"></circle>";
    offset += length;
    legend += "<li><span class=\"legend-dot\" style=\"background:" + color + "\"></span><span>" +
              escape(family) + "</span><strong>" + count_text(count) + "份 · " +
              percent(count, total) + "</strong></li>";
  }
  return "<div class=\"donut-wrap\"><svg class=\"donut\" viewBox=\"0 0 200 200\" role=\"img\" "
         "aria-label=\"文件格式分布\">"
         "<circle cx=\"100\" cy=\"100\" r=\"70\" fill=\"none\" stroke=\"#e8eef7\" "
         "stroke-width=\"28\"></circle>" +
         segments + "<text x=\"100\" y=\"94\" text-anchor=\"middle\" class=\"donut-number\">" +
         count_text(total) +
         "</text><text x=\"100\" y=\"116\" text-anchor=\"middle\" class=\"donut-label\">份资料"
         "</text></svg><ul class=\"legend\">" +
         legend + "</ul></div>";
}

std::string bar_chart(const CountList& items, std::string_view color, int label_width) {
  int64_t maximum = 0;
  for (const auto& item : items) maximum = std::max(maximum, item.second);
  std::string html = "<div class=\"bar-chart\">";
  for (const auto& [label, count] : items) {
    const double width =
        maximum != 0 ? 100.0 * static_cast<double>(count) / static_cast<double>(maximum) : 0.0;
    html += "<div class=\"bar-row\"><span class=\"bar-label\" style=\"width:" +
            std::to_string(label_width) + "px\">" + escape(label) +
            "</span><span class=\"bar-track\"><span class=\"bar-fill\" style=\"width:" +
            fixed(width, 2) + "%;background:" + std::string(color) + "\"></span></span><strong>" +
            count_text(count) + "份</strong></div>";
  }
  return html + "</div>";
}

std::string status_chart(const scanner::ScanResult& result) {
  const int64_t total = result.total_files();
  std::string segments;
  std::string legend;
  for (const NamedColor& status : STATUS_COLORS) {
    const int64_t count = count_use_status(result, status.name);
    if (count > 0) segments += status_segment(status, count, total);
    legend += status_legend_entry(status, count, total);
  }
  return "<div class=\"status-stack\">" + segments + "</div><div class=\"status-legend\">" +
         legend + "</div>";
}

std::string use_status_standards(const scanner::ScanResult& result) {
  std::string html = "<div class=\"standards\">";
  for (const StandardFigures& figures : status_standard_figures(result)) {
    const UseStatusStandard& standard = figures.standard;
    html += "<article class=\"standard-card " + std::string(standard.tone) + "\"><div><h3>" +
            escape(standard.status) + "</h3><strong>" + count_text(figures.count) + "份 · " +
            figures.percentage + "</strong></div><p>" + escape(standard.description) + "</p>";
    if (!standard.example_suffix.empty()) html += status_examples(result, standard.status);
    html += "</article>";
  }
  return html + "</div>";
}

std::string status_examples(const scanner::ScanResult& result, std::string_view status,
                            size_t limit) {
  const std::optional<ExampleList> list = status_example_list(result, status, limit);
  if (!list) return "";
  std::string html = "<ul class=\"status-example-list\">";
  for (const Example& example : list->examples) {
    html += "<li><strong>" + escape(example.relative_path) + "</strong><span>" +
            escape(example.detail) + "</span></li>";
  }
  if (list->more > 0) html += "<li class=\"more\">" + more_line(list->more) + "</li>";
  return html + "</ul>";
}

std::string problem_examples(const scanner::ScanResult& result, std::string_view label,
                             size_t limit) {
  const ExampleList list = problem_example_list(result, label, limit);
  std::string html = "<ul class=\"example-list\">";
  for (const Example& example : list.examples) {
    html += "<li><strong>" + escape(example.relative_path) + "</strong><span>" +
            escape(example.detail) + "</span></li>";
  }
  if (list.more > 0) html += "<li class=\"more\">" + more_line(list.more) + "</li>";
  return html + "</ul>";
}

std::string problem_rows(const scanner::ScanResult& result, const std::vector<ProblemRow>& rows) {
  if (rows.empty()) return "<tr><td colspan=\"3\">未发现集中问题</td></tr>";
  std::string html;
  for (const ProblemRow& row : rows) {
    html += "<tr><td><strong>" + escape(row.label) + "</strong><div class=\"problem-count\">" +
            count_text(row.count) + "份</div></td><td>" + problem_examples(result, row.label) +
            "</td><td class=\"recommendation\">" + escape(row.recommendation) + "</td></tr>";
  }
  return html;
}

std::string knowledge_base_cards(const scanner::ScanResult& result) {
  if (result.knowledge_base_plans.empty()) {
    return "<p class=\"empty\">暂无足够资料形成候选知识库建议。</p>";
  }
  std::string html;
  for (const models::KnowledgeBasePlan& plan : result.knowledge_base_plans) {
    html += std::string("<article class=\"") +
            (plan.name == models::PENDING ? "kb-card pending" : "kb-card") +
            "\"><div class=\"kb-head\"><h3>" + escape(plan.name) + "</h3><strong>" +
            count_text(plan.document_count) + "份</strong></div><p>" + escape(plan.description) +
            "</p><dl><div><dt>当前情况</dt><dd>" + escape(plan.current_situation) +
            "</dd></div><div><dt>主要问题</dt><dd>" + escape(plan.main_issue) +
            "</dd></div></dl></article>";
  }
  return html;
}

}  // namespace quorvane::report
