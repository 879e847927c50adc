// Benchmark of the planning pass on its own.
//
//   bench_planner [--files N] [--body CHARS]
//
// Builds N (default 10,000) planning inputs spread over a few folders, each
// with a body of CHARS (default 5,000) code points of mixed Chinese and
// ASCII words, many of them category keywords. Then times summarising the
// bodies' keyword hits (as the scanner does after reading) and
// plan_knowledge_bases over all of them, and prints files/s and MB/s of body
// text.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "quorvane/planner/category_scoring.h"
#include "quorvane/planner/plan_knowledge_bases.h"
#include "quorvane/platform/platform.h"
#include "quorvane/text/unicode.h"

namespace {

const char* kWords[] = {"合同", "客户", "销售", "报价", "制度", "流程", "员工", "培训",
                        "产品", "说明", "财务", "预算", "项目", "计划", "质量", "安全",
                        "服务", "售后", "IT",   "edit", "2024", "API",  "手册", "审批",
                        "的",   "我们", "经营", "分析", "数据", "系统", "平台", "会议"};
const char* kFolders[] = {"销售部", "人事", "IT", "财务", "杂项", "合同", "产品手册", "资料"};

std::string body_of(std::mt19937& rng, size_t chars) {
  std::string s;
  size_t n = 0;
  while (n < chars) {
    const char* word = kWords[rng() % (sizeof kWords / sizeof *kWords)];
    s += word;
    s += ' ';
    n += quorvane::text::length(word) + 1;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  size_t files = 10000;
  size_t body_chars = 5000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--files") == 0) files = std::strtoull(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--body") == 0) body_chars = std::strtoull(argv[i + 1], nullptr, 10);
  }

  std::mt19937 rng(7);
  std::vector<quorvane::analyzers::AnalysisInput> inputs;
  std::vector<quorvane::models::FileRecord> records;
  inputs.reserve(files);
  records.reserve(files);
  size_t body_bytes = 0;
  for (size_t i = 0; i < files; ++i) {
    quorvane::analyzers::AnalysisInput item;
    const std::string folder = kFolders[rng() % (sizeof kFolders / sizeof *kFolders)];
    const std::string relative = folder + "/文件" + std::to_string(i) + ".docx";
    item.path = quorvane::platform::utf8_to_path("/data/资料/" + relative);
    item.record.relative_path = relative;
    item.record.file_name = "文件" + std::to_string(i) + ".docx";
    item.record.issues = (i % 3 == 0) ? "超过3年未更新" : "";
    item.parsed.text = body_of(rng, body_chars);
    body_bytes += item.parsed.text.size();
    records.push_back(item.record);
    inputs.push_back(std::move(item));
  }

  const auto start = std::chrono::steady_clock::now();
  for (quorvane::analyzers::AnalysisInput& item : inputs) {
    item.summary.body_keyword_counts = quorvane::planner::body_keyword_counts(item.parsed.text);
  }
  const quorvane::planner::PlanningResult result =
      quorvane::planner::plan_knowledge_bases(inputs, records);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("planning: %zu files, %.1f MB of body text, %.3f s\n", files, body_bytes / 1e6,
              seconds);
  std::printf("          %.0f files/s, %.1f MB/s, %zu plans\n", files / seconds,
              body_bytes / 1e6 / seconds, result.plans.size());
  return 0;
}
