#include "quorvane/analyzers/initial_findings.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/analyzers/document_checks.h"
#include "quorvane/models/file_record.h"
#include "quorvane/platform/platform.h"

namespace quorvane::analyzers {
namespace {

// One finding's fixed texts and severity.
struct Rule {
  std::string_view issue;
  std::string_view recommendation;
  Severity severity;
};

constexpr Rule kUnreadable{
    "当前无法读取", "请转换为工具支持的常用文档格式", {models::NOT_READY, models::HIGH}};
constexpr Rule kSpecialHandling{
    "需要特殊处理", "请按问题说明处理后重新体检", {models::NEEDS_WORK, models::MEDIUM}};
constexpr Rule kNoContent{"没有读取到有效内容",
                          "请确认文件是否为空，或重新提供包含正文的版本",
                          {models::NOT_READY, models::HIGH}};
constexpr Rule kTooLittle{
    "有效内容过少", "请确认内容是否完整、是否需要保留", {models::NEEDS_WORK, models::MEDIUM}};
constexpr Rule kShort{"内容较短", "建议人工确认内容是否完整", {models::NEEDS_WORK, models::LOW}};
constexpr Rule kMostlyGarbled{
    "内容主要是乱码", "建议重新导出或转换文件格式", {models::NOT_READY, models::HIGH}};
constexpr Rule kPartlyGarbled{
    "部分文字可能是乱码", "建议检查正文并重新导出文件", {models::NEEDS_WORK, models::MEDIUM}};
constexpr Rule kOlderThan5{
    "超过5年未更新", "请确认资料目前是否仍然有效", {models::NEEDS_WORK, models::LOW}};
constexpr Rule kOlderThan3{
    "超过3年未更新", "建议确认资料目前是否仍在使用", {models::NEEDS_WORK, models::LOW}};
constexpr Rule kBadName{"文件名称或归档位置不清楚",
                        "建议改成能够说明内容和版本的名称",
                        {models::NEEDS_WORK, models::LOW}};
constexpr Rule kSheetTitleRows{
    "Excel表头前有标题或说明",
    "建议把表格标题写入文件名或单独的资料说明，并让正式数据区域从单行表头开始；"
    "删除表头前不必要的空行，确保每行是一条完整记录",
    {models::NEEDS_WORK, models::LOW}};
constexpr Rule kSheetComplex{
    "Excel排版较复杂",
    "建议整理成单行表头、每行一条记录的明细表；公式列应补充字段说明或保留可核对的结果值，"
    "复杂原表可作为附件下载",
    {models::NEEDS_WORK, models::MEDIUM}};
constexpr Rule kSlidesComplex{
    "PPT排版较复杂",
    "建议按页面补充标题和文字摘要；重要流程、图表和图片另写文字说明，复杂原PPT可作为参考附件下载",
    {models::NEEDS_WORK, models::MEDIUM}};
constexpr Rule kAttachment{"附件/模板资料，建议单独管理",
                           "建议集中放到附件/模板下载区，并在相关知识说明中补充下载地址或获取路径；"
                           "不建议把附件正文作为主要检索内容",
                           {models::READY, models::MEDIUM}};
constexpr Rule kSensitive{
    "可能包含敏感信息", "请确认资料的使用对象和访问范围", {models::NEEDS_WORK, models::MEDIUM}};
constexpr Rule kContactDetails{"包含联系方式，建议确认展示范围",
                               "如属于公开业务联系方式可直接保留，否则建议脱敏或限制展示",
                               {models::READY, models::LOW}};

// Parse issues with these words make a file unusable for now.
constexpr std::string_view kBlockingIssueWords[] = {"损坏", "加密", "无法访问"};

// The layout warning of a spreadsheet that only has title rows above its
// header.
constexpr std::string_view kTitleRowsWarning = "正式表头前";

void add(Findings& f, const Rule& rule) {
  add_finding(f, rule.issue, rule.recommendation, rule.severity);
}

// "{issue}（{details joined with 、}）"
std::string with_details(std::string_view issue, const std::vector<std::string_view>& details) {
  std::string out(issue);
  out += "（";
  for (size_t i = 0; i < details.size(); ++i) {
    if (i > 0) out += "、";
    out += details[i];
  }
  out += "）";
  return out;
}

void add_reading_findings(Findings& f, const parsers::ParseResult& parsed,
                          std::string_view extension) {
  if (parsed.status == models::UNAVAILABLE) {
    add_finding(f, parsed.issue.empty() ? kUnreadable.issue : std::string_view(parsed.issue),
                kUnreadable.recommendation, kUnreadable.severity);
  }
  if (parsed.status == models::SPECIAL) {
    const std::string_view issue =
        parsed.issue.empty() ? kSpecialHandling.issue : std::string_view(parsed.issue);
    bool blocking = false;
    for (std::string_view word : kBlockingIssueWords) {
      blocking = blocking || issue.find(word) != std::string_view::npos;
    }
    add_finding(f, issue, kSpecialHandling.recommendation,
                blocking ? Severity{models::NOT_READY, models::HIGH} : kSpecialHandling.severity);
  }
  if (parsed.status == models::DIRECT) {
    if (parsed.content_length == 0) {
      add(f, kNoContent);
    } else if (parsed.content_length < 50) {
      add(f, kTooLittle);
    } else if (parsed.content_length < 200 && extension != ".xlsx") {
      add(f, kShort);
    }
  }
}

void add_layout_findings(Findings& f, const parsers::ParseResult& parsed,
                         std::string_view extension) {
  const std::vector<std::string>& warnings = parsed.layout_warnings;
  if (warnings.empty()) return;
  if (extension == ".xlsx") {
    std::vector<std::string_view> light, complex;
    for (const std::string& w : warnings) {
      (w.find(kTitleRowsWarning) != std::string::npos ? light : complex).push_back(w);
    }
    if (!light.empty()) {
      add_finding(f, with_details(kSheetTitleRows.issue, light), kSheetTitleRows.recommendation,
                  kSheetTitleRows.severity);
    }
    if (!complex.empty()) {
      add_finding(f, with_details(kSheetComplex.issue, complex), kSheetComplex.recommendation,
                  kSheetComplex.severity);
    }
  } else if (extension == ".pptx") {
    const std::vector<std::string_view> all(warnings.begin(), warnings.end());
    add_finding(f, with_details(kSlidesComplex.issue, all), kSlidesComplex.recommendation,
                kSlidesComplex.severity);
  }
}

void add_sensitive_findings(Findings& f, const RiskCounts& counts) {
  SensitiveRisks risks = risks_from_counts(counts);
  if (risks.empty()) return;
  bool high_impact = false;
  for (const RiskCount& r : risks) high_impact = high_impact || is_high_impact(r.label);
  add(f, high_impact ? kSensitive : kContactDetails);
  f.sensitive_risks = std::move(risks);
}

}  // namespace

Findings initial_findings(const AnalysisInput& item, calendar::Instant now) {
  Findings f;
  const parsers::ParseResult& parsed = item.parsed;
  const std::filesystem::path path(item.path);
  const std::string extension = models::extension_of(platform::path_to_utf8(path.filename()));

  add_reading_findings(f, parsed, extension);

  const double garbled = garbled_ratio(item.summary.garbled);
  if (garbled >= 0.3) {
    add(f, kMostlyGarbled);
  } else if (garbled >= 0.1) {
    add(f, kPartlyGarbled);
  }

  const double age = age_in_years(item.record.modified_at, now);
  if (age >= 5) {
    add(f, kOlderThan5);
  } else if (age >= 3) {
    add(f, kOlderThan3);
  }

  if (has_bad_name(path)) add(f, kBadName);
  add_layout_findings(f, parsed, extension);
  if (is_attachment_or_template(path)) add(f, kAttachment);
  add_sensitive_findings(f, item.summary.sensitive_counts);
  return f;
}

}  // namespace quorvane::analyzers
