#include "quorvane/planner/plan_knowledge_bases.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/models/vocabulary.h"
#include "quorvane/planner/category_scoring.h"
#include "quorvane/planner/knowledge_category.h"
#include "quorvane/planner/main_issue.h"
#include "quorvane/planner/path_parts.h"
#include "quorvane/planner/situation.h"
#include "quorvane/platform/parallel_for.h"

namespace quorvane::planner {
namespace {

// Folding applies from this many placed files, to names holding at most the
// tiny limit (3 % of the placed files, at least 1) when the dominant name
// holds at least 80 % of them.
constexpr int64_t kMinFoldingTotal = 10;

// Names with their counts, in the order each name first occurs.
using NameCounts = std::vector<std::pair<std::string, int64_t>>;

NameCounts count_names(const std::vector<std::string>& names, bool with_pending) {
  NameCounts counts;
  for (const std::string& name : names) {
    if (!with_pending && name == models::PENDING) continue;
    auto it = std::ranges::find(counts, name, &NameCounts::value_type::first);
    if (it == counts.end()) {
      counts.emplace_back(name, 1);
    } else {
      ++it->second;
    }
  }
  return counts;
}

int64_t count_of(const NameCounts& counts, const std::string& name) {
  auto it = std::ranges::find(counts, name, &NameCounts::value_type::first);
  return it == counts.end() ? 0 : it->second;
}

// Largest count first; equal counts keep their first-occurrence order.
NameCounts by_count(NameCounts counts) {
  std::ranges::stable_sort(counts,
                           [](const auto& a, const auto& b) { return a.second > b.second; });
  return counts;
}

std::vector<std::string> fold_small_names(std::vector<std::string> names) {
  const NameCounts counts = count_names(names, false);
  int64_t total = 0;
  for (const auto& entry : counts) total += entry.second;
  if (total < kMinFoldingTotal) return names;

  // The first of the largest counts.
  auto dominant = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    if (it->second > dominant->second) dominant = it;
  }
  // dominant / total >= 0.8, exactly.
  if (dominant->second * 5 < total * 4) return names;
  const int64_t tiny_limit = std::max<int64_t>(1, total * 3 / 100);
  const std::string dominant_name = dominant->first;
  for (std::string& name : names) {
    if (name == models::PENDING || name == dominant_name) continue;
    if (count_of(counts, name) <= tiny_limit) name = dominant_name;
  }
  return names;
}

std::vector<std::string> keep_largest_names(std::vector<std::string> names) {
  NameCounts ranked = by_count(count_names(names, false));
  if (ranked.size() <= MAX_KNOWLEDGE_BASES) return names;
  ranked.resize(MAX_KNOWLEDGE_BASES);
  for (std::string& name : names) {
    if (name == models::PENDING) continue;
    if (count_of(ranked, name) == 0) name = models::PENDING;
  }
  return names;
}

models::KnowledgeBasePlan make_plan(const std::string& name,
                                    std::span<const models::FileRecord* const> group) {
  models::KnowledgeBasePlan plan;
  plan.name = name;
  plan.document_count = static_cast<int64_t>(group.size());
  plan.main_issue = extract_main_issue(group);
  if (name == models::PENDING) {
    plan.description = kPendingDescription;
    plan.current_situation = kPendingSituation;
  } else {
    const KnowledgeCategory* category = find_category(name);
    if (category != nullptr) plan.description = category->description;
    plan.current_situation = situation(group);
  }
  return plan;
}

}  // namespace

PlanningResult plan_knowledge_bases(const std::vector<analyzers::AnalysisInput>& inputs,
                                    std::vector<models::FileRecord> records) {
  if (inputs.size() != records.size()) {
    throw ValueError("文档分析结果与规划输入数量不一致");
  }

  // What the folders give the scoring, once per folder: `folder_of[i]` is
  // the index in `folders` of the folder of file i.
  std::vector<size_t> folder_of(inputs.size());
  std::vector<size_t> first_in_folder;
  {
    std::unordered_map<std::string_view, size_t> seen;
    for (size_t i = 0; i < inputs.size(); ++i) {
      const auto [it, added] =
          seen.try_emplace(relative_folder(inputs[i].record.relative_path), seen.size());
      if (added) first_in_folder.push_back(i);
      folder_of[i] = it->second;
    }
  }
  std::vector<FolderScoring> folders(first_in_folder.size());
  platform::parallel_for(
      folders.size(), [&](size_t f) { folders[f] = folder_scoring(inputs[first_in_folder[f]]); });
  // Each file is scored on its own texts and its folder's alone.
  std::vector<std::string> names(inputs.size());
  platform::parallel_for(inputs.size(), [&](size_t i) {
    const FolderScoring& folder = folders[folder_of[i]];
    names[i] = specialize_category(choose_category(inputs[i], folder), folder);
  });
  folders = {};
  names = keep_largest_names(fold_small_names(std::move(names)));

  // The names move into the records; the plans are counted first.
  const NameCounts plan_sizes = by_count(count_names(names, true));
  PlanningResult result;
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].suggested_knowledge_base = std::move(names[i]);
  }
  names = {};
  result.records = std::move(records);

  for (const auto& [name, count] : plan_sizes) {
    std::vector<const models::FileRecord*> group;
    group.reserve(static_cast<size_t>(count));
    for (const models::FileRecord& record : result.records) {
      if (record.suggested_knowledge_base == name) group.push_back(&record);
    }
    result.plans.push_back(make_plan(name, group));
  }
  return result;
}

}  // namespace quorvane::planner
