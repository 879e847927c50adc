/*
 * Checks the one-line summary of what is mostly wrong with a group of records. Each test writes
 * issue texts into bare records, passes pointers to them to extract_main_issue, and compares the
 * chosen label and its count of records. The first table takes one record per wording, the second
 * sets wordings against each other to fix counting and ties, and the last test checks how a large
 * count is printed.
 */
#include "quorvane/planner/main_issue.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "tests/planner/planner_inputs.h"

namespace quorvane::planner {
namespace {

using testing::views;

std::vector<models::FileRecord> records_with(const std::vector<std::string_view>& issues) {
  std::vector<models::FileRecord> records;
  for (std::string_view text : issues) {
    models::FileRecord record;
    record.issues = text;
    records.push_back(record);
  }
  return records;
}

TEST(MainIssueTest, EachLabelAndMarker) {
  struct Case {
    std::string_view issues;
    std::string_view expected;
  };
  const Case cases[] = {
      {"疑似存在多个版本", "需要确认正式版本（1份）"},
      {"完全重复资料（不建议重复入库）", "需要清理重复资料（1份）"},
      {"疑似扫描文件，需要先识别文字", "扫描文件需要先识别文字（1份）"},
      {"可能包含敏感信息", "需要确认使用范围（1份）"},
      {"没有读取到有效内容", "部分资料没有有效内容（1份）"},
      {"有效内容过少", "部分资料内容过少（1份）"},
      {"文件名称或归档位置不清楚", "部分资料命名或归档不清楚（1份）"},
      {"附件/模板资料，建议单独管理", "附件或模板需要集中管理（1份）"},
      {"超过5年未更新", "部分资料需要确认是否仍然有效（1份）"},
      {"超过3年未更新", "部分资料需要确认是否仍在使用（1份）"},
      {"文件可能损坏或格式异常（BadZipFile）", "部分资料无法正常读取（1份）"},
      {"文件已加密，需要提供可读取版本", "部分资料无法正常读取（1份）"},
      {"文件无法访问，请检查权限或是否被占用", "部分资料无法正常读取（1份）"},
      {"第一版暂不支持读取此类文件", "部分资料无法正常读取（1份）"},
      {"旧版Office文件，建议转换为常用格式", "部分资料无法正常读取（1份）"},
      {"Excel排版较复杂（包含3个计算公式）", "复杂表格或演示文稿需要先整理（1份）"},
      {"PPT排版较复杂（1页存在复杂图文混排）", "复杂表格或演示文稿需要先整理（1份）"},
      {"Excel表头前有标题或说明（正式表头前存在合并标题、说明或空行）",
       "部分Excel需要规范表头（1份）"},
      // The kept copy of a duplicate group carries no label.
      {"发现完全相同的资料（建议保留本文件）", "未发现集中问题"},
      {"内容较短；包含联系方式，建议确认展示范围", "未发现集中问题"},
      {"", "未发现集中问题"},
  };
  for (const Case& c : cases) {
    // The temporary records live until the end of this full expression, so the pointers made by
    // views stay valid during the call.
    EXPECT_EQ(extract_main_issue(views(records_with({c.issues}))), c.expected) << c.issues;
  }
  EXPECT_EQ(extract_main_issue({}), "未发现集中问题");
}

TEST(MainIssueTest, CountsAndTies) {
  struct Case {
    std::string_view label;
    std::vector<std::string_view> issues;
    std::string_view expected;
  };
  // The count is of records, not of issues. In the second case the first record holds two
  // unreadable-file issues but adds 1, so the label carried by two records wins with 2. In the
  // third both labels reach 1 and the tie goes to the first record.
  const Case cases[] = {
      {"most records win",
       {"Excel排版较复杂（包含3个计算公式）", "超过3年未更新", "Excel排版较复杂（x）",
        "超过3年未更新", "PPT排版较复杂（y）"},
       "复杂表格或演示文稿需要先整理（3份）"},
      {"a record counts once per label",
       {"文件可能损坏或格式异常（BadZipFile）；文件已加密，需要提供可读取版本", "超过3年未更新",
        "超过3年未更新"},
       "部分资料需要确认是否仍在使用（2份）"},
      {"Excel and PPT layouts in one record count once",
       {"Excel排版较复杂（a）；PPT排版较复杂（b）", "有效内容过少；有效内容过少"},
       "复杂表格或演示文稿需要先整理（1份）"},
      {"within one record the label order decides",
       {"超过5年未更新；疑似扫描文件，需要先识别文字"},
       "扫描文件需要先识别文字（1份）"},
      {"marker labels come before the issue labels",
       {"疑似存在多个版本；Excel表头前有标题或说明（正式表头前存在合并标题）"},
       "部分Excel需要规范表头（1份）"},
      {"on equal counts the earlier record wins",
       {"超过5年未更新", "疑似扫描文件，需要先识别文字"},
       "部分资料需要确认是否仍然有效（1份）"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extract_main_issue(views(records_with(c.issues))), c.expected) << c.label;
  }
}

TEST(MainIssueTest, LargeCountsHaveNoSeparator) {
  // Copies of one record reach four digits, the first size at which a thousands separator could
  // appear.
  const std::vector<models::FileRecord> records(1234, records_with({"疑似存在多个版本"}).front());
  EXPECT_EQ(extract_main_issue(views(records)), "需要确认正式版本（1234份）");
}

}  // namespace
}  // namespace quorvane::planner
