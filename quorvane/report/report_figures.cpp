#include "quorvane/report/report_figures.h"

#include <algorithm>
#include <set>

#include "quorvane/report/number_format.h"
#include "quorvane/report/problem_digest.h"
#include "quorvane/report/status_standards.h"

namespace quorvane::report {

namespace {

// The records whose length can be counted.
bool is_readable(const models::FileRecord& record) { return record.parse_status == models::DIRECT; }

bool in_bin(int64_t length, const LengthBin& bin) {
  return length >= bin.lower && (bin.upper < 0 || length < bin.upper);
}

std::string family_of(const std::string& display_type) {
  std::string family = display_type.substr(0, display_type.find("（"));
  for (const NamedColor& entry : TYPE_COLORS) {
    if (entry.name == family) return family;
  }
  return "其他";
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += parts[i];
  }
  return joined;
}

}  // namespace

int64_t count_parse_status(const scanner::ScanResult& result, std::string_view status) {
  return std::count_if(
      result.records.begin(), result.records.end(),
      [status](const models::FileRecord& record) { return record.parse_status == status; });
}

int64_t duplicate_document_count(const scanner::ScanResult& result) {
  return std::count_if(result.records.begin(), result.records.end(),
                       [](const models::FileRecord& record) {
                         return !record.duplicate_group.empty() || !record.version_group.empty();
                       });
}

int64_t duplicate_group_count(const scanner::ScanResult& result) {
  std::set<std::string> duplicate_groups;
  std::set<std::string> version_groups;
  for (const models::FileRecord& record : result.records) {
    if (!record.duplicate_group.empty()) duplicate_groups.insert(record.duplicate_group);
    if (!record.version_group.empty()) version_groups.insert(record.version_group);
  }
  return static_cast<int64_t>(duplicate_groups.size() + version_groups.size());
}

std::vector<Metric> metrics(const scanner::ScanResult& result) {
  const int64_t total = result.total_files();
  const int64_t direct = count_parse_status(result, models::DIRECT);
  const int64_t special = count_parse_status(result, models::SPECIAL);
  const int64_t unavailable = count_parse_status(result, models::UNAVAILABLE);
  return {
      {"总文档数", count_text(total) + "份", "本次盘点的全部资料", "blue"},
      {"总数据量", format_size(result.total_size_bytes()), "资料占用的本地空间", "blue"},
      {models::DIRECT, count_text(direct) + "份", "占全部资料的" + percent(direct, total), "green"},
      {models::SPECIAL, count_text(special) + "份", "含扫描、加密、损坏或旧格式", "orange"},
      {"疑似重复文档", count_text(duplicate_document_count(result)) + "份",
       "涉及" + count_text(duplicate_group_count(result)) + "组重复或多版本资料", "orange"},
      {models::UNAVAILABLE, count_text(unavailable) + "份",
       "占全部资料的" + percent(unavailable, total), "red"},
  };
}

CountList grouped_types(const scanner::ScanResult& result) {
  std::array<int64_t, TYPE_COLORS.size()> counts{};
  for (const models::FileRecord& record : result.records) {
    const std::string family = family_of(record.display_type);
    for (size_t i = 0; i < TYPE_COLORS.size(); ++i) {
      if (TYPE_COLORS[i].name == family) ++counts[i];
    }
  }
  CountList families;
  for (size_t i = 0; i < TYPE_COLORS.size(); ++i) {
    if (counts[i] > 0) families.emplace_back(std::string(TYPE_COLORS[i].name), counts[i]);
  }
  return families;
}

CountList length_distribution(const scanner::ScanResult& result) {
  CountList bins;
  int64_t readable = 0;
  for (const models::FileRecord& record : result.records) {
    if (is_readable(record)) ++readable;
  }
  for (const LengthBin& bin : kLengthBins) {
    const int64_t count = std::count_if(result.records.begin(), result.records.end(),
                                        [&bin](const models::FileRecord& r) {
                                          return is_readable(r) && in_bin(r.content_length, bin);
                                        });
    bins.emplace_back(std::string(bin.label), count);
  }
  const int64_t unreadable = result.total_files() - readable;
  if (unreadable > 0) bins.emplace_back("暂无法统计", unreadable);
  return bins;
}

std::string length_distribution_note(const scanner::ScanResult& result) {
  int64_t scanned = 0;
  int64_t pages = 0;
  int64_t unreadable = 0;
  for (const models::FileRecord& record : result.records) {
    if (record.display_type.starts_with("PDF") &&
        record.parse_issue.find("疑似扫描文件") != std::string::npos) {
      ++scanned;
      pages += record.document_scale;
    }
    if (!is_readable(record)) ++unreadable;
  }
  if (scanned > 0) {
    return "其中" + count_text(scanned) + "份扫描版PDF共" + count_text(pages) +
           "页，因没有可读取的文字层，单独列为“暂无法统计”，不计入500字以内。";
  }
  if (unreadable > 0) {
    return "有" + count_text(unreadable) +
           "份资料暂时无法可靠统计字数，已单独列出。其余篇幅按工具能够读取到的文字统计。";
  }
  return "篇幅根据工具能够读取到的文字统计，仅用于了解资料的大致情况。";
}

std::vector<std::string> conclusion_paragraphs(const scanner::ScanResult& result) {
  const int64_t total = result.total_files();
  auto share = [total](int64_t count) {
    return count_text(count) + "份（" + percent(count, total);
  };

  std::vector<std::string> problems;
  std::vector<ProblemRow> rows = top_problems(result);
  for (size_t i = 0; i < rows.size() && i < 3; ++i) {
    problems.push_back(rows[i].label + "（" + count_text(rows[i].count) + "份）");
  }
  std::vector<std::string> bases;
  for (const models::KnowledgeBasePlan& plan : result.knowledge_base_plans) {
    if (plan.name != models::PENDING) bases.push_back(plan.name);
  }

  return {
      "本次共检查" + count_text(total) + "份资料，总数据量" +
          format_size(result.total_size_bytes()) + "。",
      "从读取情况看：" + count_text(count_parse_status(result, models::DIRECT)) + "份可直接解析，" +
          count_text(count_parse_status(result, models::SPECIAL)) + "份需特殊处理，" +
          count_text(duplicate_document_count(result)) + "份疑似重复，" +
          count_text(count_parse_status(result, models::UNAVAILABLE)) + "份暂时无法解析。",
      "从入库情况看：" + share(count_use_status(result, models::READY)) + "）未发现明显阻碍；" +
          share(count_use_status(result, models::NEEDS_WORK)) + "）需要先整理；" +
          share(count_use_status(result, models::NOT_READY)) + "）不建议现在进入知识库。",
      "其中最需要处理的问题是：" + (problems.empty() ? "未发现集中问题" : join(problems, "、")) +
          "。",
      "建议规划知识库：" + (bases.empty() ? "暂未形成明确建议" : join(bases, "、")) + "。",
  };
}

}  // namespace quorvane::report
