// Category scoring: decides which proposed knowledge base one file belongs to.
//
// A file is scored against every category of CATEGORIES by the keywords that
// occur in four texts about it: its theme folder (weight 20), the folders on
// its path (8), its own name (5) and the start of its body (1 per keyword, at
// most 5). All functions are pure and never fail.

#ifndef QUORVANE_PLANNER_CATEGORY_SCORING_H_
#define QUORVANE_PLANNER_CATEGORY_SCORING_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvane/analyzers/analysis_input.h"

namespace quorvane::planner {

// Weights of the four texts, the body's cap and how much of the body is read.
inline constexpr int kThemeWeight = 20;
inline constexpr int kFolderWeight = 8;
inline constexpr int kNameWeight = 5;
inline constexpr int kBodyWeight = 1;
inline constexpr int kBodyScoreCap = 5;
inline constexpr size_t kBodyScanLength = 50000;  // code points

// A category's best score must reach this to be chosen at all, and this to
// win a tie (which the name order then decides).
inline constexpr int kMinCategoryScore = 3;
inline constexpr int kMinTiedCategoryScore = 8;

// Category name and score, one per category of CATEGORIES in its order.
using CategoryScores = std::vector<std::pair<std::string, int>>;

// The scanned folder's own name: the last name of the ancestor of
// `item.path` that lies relative_parts.size() levels up. Empty when there is
// no such ancestor or it is the root of a drive.
std::string root_folder_name(const analyzers::AnalysisInput& item,
                             const std::vector<std::string>& relative_parts);

// The file's theme folder. When the scanned folder's name is generic (see
// GENERIC_FOLDER_NAMES), the first component of the relative path, taken as
// it is, or "" for a file directly in the scanned folder; otherwise the
// scanned folder's name.
std::string theme_anchor_text(const analyzers::AnalysisInput& item,
                              const std::vector<std::string>& relative_parts);

// For each category of CATEGORIES, how many of its distinct keywords occur in
// the normal form of the first kBodyScanLength code points of `body`.
analyzers::BodyKeywordCounts body_keyword_counts(std::string_view body);

// What a file's folders give its scoring: the same for every file of one
// folder (one relative folder under one root), so a scan works it out once
// per folder.
struct FolderScoring {
  std::string theme_form;                  // normal form of theme_anchor_text
  analyzers::BodyKeywordCounts theme{};    // keyword counts of theme_form
  analyzers::BodyKeywordCounts folders{};  // of the relative path's non-generic folders
};

// The FolderScoring of the folder `item` lies in.
FolderScoring folder_scoring(const analyzers::AnalysisInput& item);

// The score of every category for one file. The relative path is taken from
// item.record.relative_path, the body's keyword hits from
// item.summary.body_keyword_counts; `folder` is folder_scoring(item).
CategoryScores source_scores(const analyzers::AnalysisInput& item, const FolderScoring& folder);
CategoryScores source_scores(const analyzers::AnalysisInput& item);

// The name of the best-scoring category, or PENDING when the best score is
// below kMinCategoryScore, or tied with the next one and below
// kMinTiedCategoryScore. Equal scores rank by name in code-point order.
std::string choose_category(const analyzers::AnalysisInput& item, const FolderScoring& folder);
std::string choose_category(const analyzers::AnalysisInput& item);

// The name to use in place of `name`: for the sales category, the dealer
// category when the theme folder contains "经销商", else the store-assistant
// category when it contains "销售助手"; every other name unchanged.
std::string specialize_category(std::string_view name, const FolderScoring& folder);
std::string specialize_category(const analyzers::AnalysisInput& item, std::string_view name);

}  // namespace quorvane::planner

#endif  // QUORVANE_PLANNER_CATEGORY_SCORING_H_
