// The main issue of a group of records: the problem that most of them share,
// told in a short text.
//
// A record's issues text is tested for labels (and for markers that stand for
// a label) as plain substrings. Each record adds at most one to each label.

#ifndef QUORVANE_PLANNER_MAIN_ISSUE_H_
#define QUORVANE_PLANNER_MAIN_ISSUE_H_

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quorvane/models/file_record.h"

namespace quorvane::planner {

// Labels looked for as they stand, in this order.
inline constexpr std::array<std::string_view, 10> ISSUE_LABELS = {"疑似存在多个版本",
                                                                  "完全重复资料",
                                                                  "疑似扫描文件",
                                                                  "可能包含敏感信息",
                                                                  "没有读取到有效内容",
                                                                  "有效内容过少",
                                                                  "文件名称或归档位置不清楚",
                                                                  "附件/模板资料，建议单独管理",
                                                                  "超过5年未更新",
                                                                  "超过3年未更新"};

// Labels that count when any of their markers occurs, in the order in which
// they are tested (before ISSUE_LABELS).
inline constexpr std::string_view kUnreadableLabel = "无法正常读取";
inline constexpr std::array<std::string_view, 5> kUnreadableMarkers = {"损坏", "加密", "无法访问",
                                                                       "暂不支持", "旧版Office"};
inline constexpr std::string_view kComplexLayoutLabel = "复杂排版文件";
inline constexpr std::array<std::string_view, 2> kComplexLayoutMarkers = {"Excel排版较复杂",
                                                                          "PPT排版较复杂"};
inline constexpr std::string_view kExcelHeaderLabel = "Excel表头需整理";
inline constexpr std::array<std::string_view, 1> kExcelHeaderMarkers = {"Excel表头前有标题或说明"};

struct MarkerLabel {
  std::string_view label;
  std::span<const std::string_view> markers;
};
inline constexpr std::array<MarkerLabel, 3> kMarkerLabels = {{
    {kUnreadableLabel, kUnreadableMarkers},
    {kComplexLayoutLabel, kComplexLayoutMarkers},
    {kExcelHeaderLabel, kExcelHeaderMarkers},
}};

// The text shown in place of each label.
struct MainIssueText {
  std::string_view label;
  std::string_view text;
};
inline constexpr std::array<MainIssueText, 13> kMainIssueTexts = {{
    {"疑似存在多个版本", "需要确认正式版本"},
    {"完全重复资料", "需要清理重复资料"},
    {"疑似扫描文件", "扫描文件需要先识别文字"},
    {"可能包含敏感信息", "需要确认使用范围"},
    {"没有读取到有效内容", "部分资料没有有效内容"},
    {"有效内容过少", "部分资料内容过少"},
    {"文件名称或归档位置不清楚", "部分资料命名或归档不清楚"},
    {"附件/模板资料，建议单独管理", "附件或模板需要集中管理"},
    {"超过5年未更新", "部分资料需要确认是否仍然有效"},
    {"超过3年未更新", "部分资料需要确认是否仍在使用"},
    {kUnreadableLabel, "部分资料无法正常读取"},
    {kComplexLayoutLabel, "复杂表格或演示文稿需要先整理"},
    {kExcelHeaderLabel, "部分Excel需要规范表头"},
}};

// The main issue of a group when no label applies to any record.
inline constexpr std::string_view kNoMainIssue = "未发现集中问题";

// The main-issue text of the label that most records carry, followed by
// "（", the number of those records and "份）". Equal counts go to the label
// counted first while walking the records in order (within one record: the
// marker labels, then ISSUE_LABELS in order). kNoMainIssue when no record
// carries any label.
std::string extract_main_issue(std::span<const models::FileRecord* const> records);

}  // namespace quorvane::planner

#endif  // QUORVANE_PLANNER_MAIN_ISSUE_H_
