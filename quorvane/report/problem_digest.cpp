#include "quorvane/report/problem_digest.h"

#include <algorithm>

#include "quorvane/report/number_format.h"

namespace quorvane::report {

namespace {

// The markers of each rule, in rule order.
constexpr std::string_view kDuplicateMarkers[] = {"完全重复资料", "发现完全相同",
                                                  "疑似存在多个版本"};
constexpr std::string_view kScannedMarkers[] = {"疑似扫描文件"};
constexpr std::string_view kEmptyMarkers[] = {"没有读取到有效内容", "有效内容过少", "内容较短"};
constexpr std::string_view kUnreadableMarkers[] = {"损坏", "加密", "无法访问", "暂不支持",
                                                   "旧版Office"};
constexpr std::string_view kSensitiveMarkers[] = {"可能包含敏感信息"};
constexpr std::string_view kOutdatedMarkers[] = {"超过3年未更新", "超过5年未更新"};
constexpr std::string_view kUnclearNameMarkers[] = {"文件名称或归档位置不清楚"};
constexpr std::string_view kAttachmentMarkers[] = {"附件/模板资料，建议单独管理"};
constexpr std::string_view kExcelTitleMarkers[] = {"Excel表头前有标题或说明"};
constexpr std::string_view kComplexLayoutMarkers[] = {"Excel排版较复杂", "PPT排版较复杂"};
constexpr std::string_view kGarbledMarkers[] = {"乱码", "读取异常"};

}  // namespace

const std::array<ProblemRule, 11> PROBLEM_RULES = {{
    {"重复或多个版本", kDuplicateMarkers,
     "把同组文件交给业务负责人确认正式版本。例如保留“员工手册V3（2026正式版）”，"
     "将V1、V2标记为历史版本，不要同时进入知识库。"},
    {"扫描文件", kScannedMarkers,
     "先用OCR识别文字，再重点抽查标题、表格、日期和数字是否准确；"
     "确认无误后，保存为可以搜索和复制文字的PDF或Word。"},
    {"内容为空或过少", kEmptyMarkers,
     "打开原文件核对是否为空、是否只有封面或附件说明。例如只有几十个字的制度文件，"
     "应补齐正文，或者确认无保留价值后移出待入库范围。"},
    {"无法正常读取", kUnreadableMarkers,
     "加密文件需提供有权限读取的副本；损坏文件需从备份恢复；"
     "旧版或不支持格式建议另存为DOCX、XLSX、PPTX、PDF等常用格式，再重新体检。"},
    {"可能包含敏感信息", kSensitiveMarkers,
     "先确认谁可以使用，再决定脱敏或单独建受限知识库。例如隐藏身份证号、"
     "银行卡号和手机号中间位；薪酬、合同金额等资料应限制可见部门。"},
    {"长期未更新", kOutdatedMarkers,
     "请资料负责人确认是否仍有效。例如旧考勤制度如已被新制度替代，"
     "应标记失效日期并移出正式知识库，只保留在历史档案中。"},
    {"命名或归档不清楚", kUnclearNameMarkers,
     "把“新建文档、最终版、资料1”等名称改为“主题＋版本/日期＋状态”。"
     "例如改为“差旅报销制度_V2_2026正式版.docx”。"},
    {"附件或模板需单独管理", kAttachmentMarkers,
     "把附件、表单和模板集中放到统一的下载位置；在相关知识说明中补充下载地址，"
     "或写明从哪个系统、共享目录获取。通常不需要把附件正文作为主要检索内容。"},
    {"Excel表头前有标题或说明", kExcelTitleMarkers,
     "这类表格可以读取，但标题、说明或空行可能被误当成字段名。"
     "建议把标题写入文件名或资料说明，让数据区域从单行表头开始，并删除表头前不必要的空行。"},
    {"复杂表格或演示文稿", kComplexLayoutMarkers,
     "Excel建议整理成单行表头、每行一条记录的明细表，并为公式列补充说明；"
     "PPT建议按页面补充标题和文字摘要，把重要流程、图表和图片改写成可独立理解的文字。"
     "复杂原文件可保留为下载附件。"},
    {"文字读取异常", kGarbledMarkers,
     "用原软件重新导出或转换格式，并抽查正文是否可正常复制。"
     "例如PDF打开正常但复制后是乱码，应重新生成带文本层的PDF。"},
}};

namespace {

const ProblemRule* find_rule(std::string_view label) {
  for (const ProblemRule& rule : PROBLEM_RULES) {
    if (rule.label == label) return &rule;
  }
  return nullptr;
}

bool contains_any(std::string_view text, std::span<const std::string_view> markers) {
  return std::any_of(markers.begin(), markers.end(), [text](std::string_view marker) {
    return text.find(marker) != std::string_view::npos;
  });
}

bool shows(const models::FileRecord& record, const ProblemRule& rule) {
  return contains_any(record.issues, rule.markers);
}

// Larger count first; equal counts by label in code-point order, which is
// the byte order of UTF-8.
bool ranks_before(const ProblemRow& a, const ProblemRow& b) {
  if (a.count != b.count) return a.count > b.count;
  return a.label < b.label;
}

// `text` split at every "；".
std::vector<std::string_view> split_issues(std::string_view text) {
  static constexpr std::string_view kSeparator = "；";
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(kSeparator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + kSeparator.size();
  }
}

}  // namespace

std::vector<ProblemRow> top_problems(const scanner::ScanResult& result) {
  std::vector<ProblemRow> rows;
  for (const ProblemRule& rule : PROBLEM_RULES) {
    const int64_t count =
        std::count_if(result.records.begin(), result.records.end(),
                      [&rule](const models::FileRecord& record) { return shows(record, rule); });
    if (count > 0) {
      rows.push_back({std::string(rule.label), count, std::string(rule.recommendation)});
    }
  }
  std::stable_sort(rows.begin(), rows.end(), ranks_before);
  static constexpr size_t kMaxRows = 5;
  if (rows.size() <= kMaxRows) return rows;

  const auto sensitive =
      std::find_if(rows.begin() + kMaxRows, rows.end(),
                   [](const ProblemRow& row) { return row.label == kSensitiveProblem; });
  if (sensitive != rows.end()) rows[kMaxRows - 1] = *sensitive;
  rows.resize(kMaxRows);
  std::stable_sort(rows.begin(), rows.end(), ranks_before);
  return rows;
}

std::span<const std::string_view> problem_markers(std::string_view label) {
  const ProblemRule* rule = find_rule(label);
  return rule ? rule->markers : std::span<const std::string_view>{};
}

std::vector<models::FileRecord> affected_records(const scanner::ScanResult& result,
                                                 std::string_view label) {
  std::vector<models::FileRecord> affected;
  const ProblemRule* rule = find_rule(label);
  if (!rule) return affected;
  for (const models::FileRecord& record : result.records) {
    if (shows(record, *rule)) affected.push_back(record);
  }
  return affected;
}

std::string example_detail(const models::FileRecord& record, std::string_view label) {
  if (label == kSensitiveProblem) {
    return record.sensitive_risks.empty() ? "检测到敏感信息特征" : record.sensitive_risks;
  }
  if (label == "重复或多个版本") {
    const std::string& group =
        record.duplicate_group.empty() ? record.version_group : record.duplicate_group;
    return group.empty() ? record.issues : record.issues + "；所属" + group;
  }
  if ((label == "扫描文件" || label == "无法正常读取") && !record.parse_issue.empty()) {
    return record.parse_issue;
  }
  const std::span<const std::string_view> markers = problem_markers(label);
  std::string detail;
  for (std::string_view piece : split_issues(record.issues)) {
    if (!contains_any(piece, markers)) continue;
    if (!detail.empty()) detail += "；";
    detail += piece;
  }
  return detail.empty() ? record.issues : detail;
}

std::string more_line(int64_t more) {
  return "另有 " + count_text(more) + " 份，请在《文档整改清单》中查看";
}

ExampleList problem_example_list(const scanner::ScanResult& result, std::string_view label,
                                 size_t limit) {
  ExampleList list;
  const ProblemRule* rule = find_rule(label);
  if (!rule) return list;
  for (const models::FileRecord& record : result.records) {
    if (!shows(record, *rule)) continue;
    if (list.examples.size() < limit) {
      list.examples.push_back({record.relative_path, example_detail(record, label)});
    } else {
      ++list.more;
    }
  }
  return list;
}

}  // namespace quorvane::report
