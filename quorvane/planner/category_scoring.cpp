/*
 * Turns keyword hits in a file's theme folder, path, own name and body into one score per
 * category, then picks a winner or PENDING. folder_scoring() does the work that files of one
 * folder share, source_scores() adds the name and the body counts already stored in item.summary,
 * and choose_category() ranks the sums. A sales result can then be narrowed by
 * specialize_category(), which looks at the theme text alone. Keyword tests go through one shared
 * table of normal forms, so each text is normalised first.
 */
#include "quorvane/planner/category_scoring.h"

#include <algorithm>
#include <array>

#include "quorvane/models/file_record.h"
#include "quorvane/models/vocabulary.h"
#include "quorvane/planner/keyword_match.h"
#include "quorvane/planner/keyword_set.h"
#include "quorvane/planner/knowledge_category.h"
#include "quorvane/planner/path_parts.h"
#include "quorvane/text/unicode.h"

namespace quorvane::planner {
namespace {

constexpr std::string_view kDealerKeyword = "经销商";
constexpr std::string_view kStoreAssistantKeyword = "销售助手";

// The normal forms of the tables, computed once.
struct ScoringTables {
  // Every keyword of every category, in table order.
  std::vector<std::string> keyword_forms;
  // For each category, the indexes into keyword_forms of its distinct keywords.
  std::array<std::vector<size_t>, CATEGORIES.size()> category_keywords;
  // Must stay below the two tables above: its initialiser fills them, and members are constructed
  // in declaration order.
  KeywordSet keywords;
  std::vector<std::string> generic_folder_forms;
  std::string dealer_form = normalize(kDealerKeyword);
  std::string store_assistant_form = normalize(kStoreAssistantKeyword);

  ScoringTables() : keywords(index_keywords()) {
    for (std::string_view name : GENERIC_FOLDER_NAMES) {
      generic_folder_forms.push_back(normalize(name));
    }
  }

 private:
  // Fills keyword_forms and category_keywords; returns keyword_forms.
  const std::vector<std::string>& index_keywords() {
    for (size_t c = 0; c < CATEGORIES.size(); ++c) {
      std::vector<std::string_view> seen;
      for (std::string_view keyword : CATEGORIES[c].keywords) {
        // Duplicates are dropped within one category only, so a keyword listed in two categories
        // gets two entries and counts for both.
        if (std::ranges::find(seen, keyword) != seen.end()) continue;
        seen.push_back(keyword);
        category_keywords[c].push_back(keyword_forms.size());
        keyword_forms.push_back(normalize(keyword));
      }
    }
    return keyword_forms;
  }
};

// Built on first use and never destroyed, so that a scan still running while
// the program exits never sees it torn down.
const ScoringTables& tables() {
  static const ScoringTables* const kInstance = new ScoringTables();
  return *kInstance;
}

bool is_generic_folder(std::string_view name) {
  const std::vector<std::string>& forms = tables().generic_folder_forms;
  return std::ranges::find(forms, normalize(name)) != forms.end();
}

// The folders of the relative path, without the generic ones, joined with
// one space.
std::string folder_text(const std::vector<std::string>& relative_parts) {
  std::string joined;
  bool first = true;
  // The last part is the file's own name, which is scored separately; i + 1 < size() also copes
  // with an empty list.
  for (size_t i = 0; i + 1 < relative_parts.size(); ++i) {
    if (is_generic_folder(relative_parts[i])) continue;
    // Without the space, the end of one folder name and the start of the next could form a keyword
    // that neither contains.
    if (!first) joined += ' ';
    joined += relative_parts[i];
    first = false;
  }
  return joined;
}

static_assert(CATEGORIES.size() == analyzers::kScoredCategoryCount,
              "a file's summary holds one body count per scored category");

// Per-category counts of the keywords found in one normalised text.
analyzers::BodyKeywordCounts keyword_counts(std::string_view normal_text) {
  const ScoringTables& t = tables();
  const std::vector<bool> found = t.keywords.find_in(normal_text);
  analyzers::BodyKeywordCounts counts{};
  for (size_t c = 0; c < CATEGORIES.size(); ++c) {
    // Overlapping keywords all count: "财经共享" gives the finance category 2 (财经 and 财经共享) and the
    // markets category, which lists only 财经, 1.
    for (size_t k : t.category_keywords[c]) counts[c] += found[k] ? 1 : 0;
  }
  return counts;
}

}  // namespace

analyzers::BodyKeywordCounts body_keyword_counts(std::string_view body) {
  // The limit applies to the body as written, before normalising, which also bounds the
  // normalising work on a long body.
  const std::string_view start = body.substr(0, text::byte_offset(body, kBodyScanLength));
  return keyword_counts(normalize(start));
}

std::string root_folder_name(const analyzers::AnalysisInput& item,
                             const std::vector<std::string>& relative_parts) {
  const std::vector<std::string> names = path_names(item.path);
  const size_t levels = relative_parts.size();
  // Ancestor `levels` up is names[0 .. n - levels); it exists while
  // levels <= n and is the root itself (no name) when levels == n.
  if (levels >= names.size()) return "";
  // With names {data, docs, hr, a.txt} and 2 relative parts the index is 4 - 1 - 2 = 1, "docs";
  // the check above keeps the subtraction from wrapping.
  return names[names.size() - 1 - levels];
}

std::string theme_anchor_text(const analyzers::AnalysisInput& item,
                              const std::vector<std::string>& relative_parts) {
  std::string root_name = root_folder_name(item, relative_parts);
  // An empty root name is not generic, so it is returned as it is and the theme scores nothing.
  if (!is_generic_folder(root_name)) return root_name;
  return relative_parts.size() > 1 ? relative_parts.front() : "";
}

FolderScoring folder_scoring(const analyzers::AnalysisInput& item) {
  const std::vector<std::string> parts = split_relative_path(item.record.relative_path);
  FolderScoring folder;
  folder.theme_form = normalize(theme_anchor_text(item, parts));
  folder.theme = keyword_counts(folder.theme_form);
  // A first folder that serves as theme counts here again: under the root "文档", "财务/a.txt" gives
  // finance 20 + 8 = 28.
  folder.folders = keyword_counts(normalize(folder_text(parts)));
  return folder;
}

CategoryScores source_scores(const analyzers::AnalysisInput& item, const FolderScoring& folder) {
  const auto name =
      keyword_counts(normalize(models::stem_of(last_component(item.record.relative_path))));
  const analyzers::BodyKeywordCounts& body_counts = item.summary.body_keyword_counts;

  CategoryScores scores;
  scores.reserve(CATEGORIES.size());
  for (size_t c = 0; c < CATEGORIES.size(); ++c) {
    // Only the body is capped: one theme hit, one name hit and seven body hits give 20 + 5 +
    // min(7, 5) = 30.
    const int score = folder.theme[c] * kThemeWeight + folder.folders[c] * kFolderWeight +
                      name[c] * kNameWeight + std::min(body_counts[c] * kBodyWeight, kBodyScoreCap);
    scores.emplace_back(std::string(CATEGORIES[c].name), score);
  }
  return scores;
}

CategoryScores source_scores(const analyzers::AnalysisInput& item) {
  return source_scores(item, folder_scoring(item));
}

std::string choose_category(const analyzers::AnalysisInput& item, const FolderScoring& folder) {
  CategoryScores ranked = source_scores(item, folder);
  std::ranges::sort(ranked, [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;  // UTF-8 byte order is code-point order
  });
  const int best = ranked[0].second;
  if (best < kMinCategoryScore) return models::PENDING;
  // A tie at 5 stays PENDING, while a tie at 8 goes to the name that sorts first. Reading
  // ranked[1] needs at least two categories.
  if (best == ranked[1].second && best < kMinTiedCategoryScore) return models::PENDING;
  return ranked[0].first;
}

std::string choose_category(const analyzers::AnalysisInput& item) {
  return choose_category(item, folder_scoring(item));
}

std::string specialize_category(std::string_view name, const FolderScoring& folder) {
  if (name != kSalesCategory) return std::string(name);
  const ScoringTables& t = tables();
  // Tested first, so a theme that holds both keywords becomes the dealer category.
  if (contains_normal_keyword(folder.theme_form, t.dealer_form)) {
    return std::string(kDealerCategory);
  }
  if (contains_normal_keyword(folder.theme_form, t.store_assistant_form)) {
    return std::string(kStoreAssistantCategory);
  }
  return std::string(name);
}

std::string specialize_category(const analyzers::AnalysisInput& item, std::string_view name) {
  if (name != kSalesCategory) return std::string(name);
  return specialize_category(name, folder_scoring(item));
}

}  // namespace quorvane::planner
