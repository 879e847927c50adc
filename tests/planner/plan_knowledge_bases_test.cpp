#include "quorvane/planner/plan_knowledge_bases.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvane/errors.h"
#include "quorvane/models/vocabulary.h"
#include "quorvane/planner/knowledge_category.h"
#include "tests/planner/planner_inputs.h"

namespace quorvane::planner {
namespace {

using testing::file_input;

// Under the generic scanned folder "资料", a file in one of these first-level
// folders is assigned to the category named beside it; a file at the top
// ("") is pending.
constexpr std::string_view IT = "运维";          // IT系统与运维知识库
constexpr std::string_view STAFF = "考勤";       // 员工办事知识库
constexpr std::string_view SALES = "报价";       // 销售与客户服务知识库
constexpr std::string_view PRODUCT = "研发";     // 产品与解决方案知识库
constexpr std::string_view OPERATIONS = "仓储";  // 生产与操作规范知识库
constexpr std::string_view POLICY = "公文";      // 公司制度与管理知识库
constexpr std::string_view MARKETS = "股票";     // 财经与金融知识库
constexpr std::string_view FINANCE = "预算";     // 财务与经营知识库
constexpr std::string_view LEGAL = "诉讼";       // 合同与法务知识库
constexpr std::string_view DEALER = "经销商";    // 经销商与客户服务知识库
constexpr std::string_view TOP{};                // PENDING

std::string name_of(std::string_view folder) {
  if (folder == IT) return "IT系统与运维知识库";
  if (folder == STAFF) return "员工办事知识库";
  if (folder == SALES) return "销售与客户服务知识库";
  if (folder == PRODUCT) return "产品与解决方案知识库";
  if (folder == OPERATIONS) return "生产与操作规范知识库";
  if (folder == POLICY) return "公司制度与管理知识库";
  if (folder == MARKETS) return "财经与金融知识库";
  if (folder == FINANCE) return "财务与经营知识库";
  if (folder == LEGAL) return "合同与法务知识库";
  if (folder == DEALER) return std::string(DEALER_CATEGORY);
  return models::PENDING;
}

struct Batch {
  std::string_view folder;
  int count;
};

// Inputs for the batches in order, each file with its own name.
std::vector<analyzers::AnalysisInput> inputs_of(const std::vector<Batch>& batches) {
  std::vector<analyzers::AnalysisInput> inputs;
  for (const Batch& batch : batches) {
    for (int i = 0; i < batch.count; ++i) {
      const std::string name = "f" + std::to_string(inputs.size()) + ".docx";
      inputs.push_back(
          file_input("资料", batch.folder.empty() ? name : std::string(batch.folder) + "/" + name));
    }
  }
  return inputs;
}

std::vector<models::FileRecord> records_of(const std::vector<analyzers::AnalysisInput>& inputs) {
  std::vector<models::FileRecord> records;
  for (const analyzers::AnalysisInput& item : inputs) records.push_back(item.record);
  return records;
}

using Summary = std::vector<std::pair<std::string, int64_t>>;

Summary summary_of(const std::vector<models::KnowledgeBasePlan>& plans) {
  Summary summary;
  for (const models::KnowledgeBasePlan& plan : plans)
    summary.emplace_back(plan.name, plan.document_count);
  return summary;
}

TEST(PlanKnowledgeBasesTest, FoldingLimitsAndPlanOrder) {
  struct Case {
    std::string_view label;
    std::vector<Batch> batches;
    Summary expected;
  };
  const Case cases[] = {
      {"total 10, share 0.9: the single file folds",
       {{STAFF, 9}, {LEGAL, 1}},
       {{name_of(STAFF), 10}}},
      {"total 9: no folding", {{STAFF, 8}, {LEGAL, 1}}, {{name_of(STAFF), 8}, {name_of(LEGAL), 1}}},
      {"the dominant name need not come first", {{LEGAL, 1}, {STAFF, 9}}, {{name_of(STAFF), 10}}},
      {"total 100, share 0.8: names of at most 3 fold",
       {{STAFF, 80}, {LEGAL, 3}, {POLICY, 4}, {IT, 13}},
       {{name_of(STAFF), 83}, {name_of(IT), 13}, {name_of(POLICY), 4}}},
      {"total 100, share 0.79: nothing folds",
       {{STAFF, 79}, {LEGAL, 3}, {POLICY, 4}, {IT, 14}},
       {{name_of(STAFF), 79}, {name_of(IT), 14}, {name_of(POLICY), 4}, {name_of(LEGAL), 3}}},
      {"total 67: tiny limit 2",
       {{STAFF, 60}, {LEGAL, 2}, {IT, 5}},
       {{name_of(STAFF), 62}, {name_of(IT), 5}}},
      {"total 66: tiny limit 1",
       {{STAFF, 60}, {LEGAL, 2}, {IT, 4}},
       {{name_of(STAFF), 60}, {name_of(IT), 4}, {name_of(LEGAL), 2}}},
      {"pending files never fold",
       {{STAFF, 9}, {TOP, 5}, {LEGAL, 1}},
       {{name_of(STAFF), 10}, {models::PENDING, 5}}},
      {"eight names without a dominant one: the two smallest become pending",
       {{IT, 8},
        {STAFF, 7},
        {SALES, 6},
        {PRODUCT, 5},
        {OPERATIONS, 4},
        {POLICY, 3},
        {MARKETS, 2},
        {FINANCE, 1}},
       {{name_of(IT), 8},
        {name_of(STAFF), 7},
        {name_of(SALES), 6},
        {name_of(PRODUCT), 5},
        {name_of(OPERATIONS), 4},
        {name_of(POLICY), 3},
        {models::PENDING, 3}}},
      {"a tie for sixth place goes to the earlier first file",
       {{FINANCE, 1}, {IT, 3}, {STAFF, 3}, {SALES, 3}, {PRODUCT, 3}, {OPERATIONS, 3}, {POLICY, 1}},
       {{name_of(IT), 3},
        {name_of(STAFF), 3},
        {name_of(SALES), 3},
        {name_of(PRODUCT), 3},
        {name_of(OPERATIONS), 3},
        {name_of(FINANCE), 1},
        {models::PENDING, 1}}},
      {"folding runs before the six-at-most rule",
       {{STAFF, 90},
        {IT, 1},
        {SALES, 1},
        {PRODUCT, 1},
        {OPERATIONS, 1},
        {POLICY, 1},
        {MARKETS, 1},
        {FINANCE, 1},
        {LEGAL, 1}},
       {{name_of(STAFF), 98}}},
      {"the pending group takes its place by size",
       {{LEGAL, 3}, {TOP, 5}, {STAFF, 10}},
       {{name_of(STAFF), 10}, {models::PENDING, 5}, {name_of(LEGAL), 3}}},
      {"all pending", {{TOP, 4}}, {{models::PENDING, 4}}},
      {"specialised names are names of their own",
       {{DEALER, 2}, {SALES, 1}},
       {{name_of(DEALER), 2}, {name_of(SALES), 1}}},
  };
  for (const Case& c : cases) {
    const std::vector<analyzers::AnalysisInput> inputs = inputs_of(c.batches);
    const PlanningResult result = plan_knowledge_bases(inputs, records_of(inputs));
    EXPECT_EQ(summary_of(result.plans), c.expected) << c.label;

    // Every record carries the name of the plan that counts it.
    Summary counted;
    for (const models::KnowledgeBasePlan& plan : result.plans) {
      int64_t carried = 0;
      for (const models::FileRecord& record : result.records) {
        carried += record.suggested_knowledge_base == plan.name ? 1 : 0;
      }
      EXPECT_EQ(carried, plan.document_count) << c.label << ": " << plan.name;
    }
    ASSERT_EQ(result.records.size(), inputs.size()) << c.label;
  }
}

TEST(PlanKnowledgeBasesTest, DemotedFilesShowThePendingName) {
  const std::vector<analyzers::AnalysisInput> inputs = inputs_of({{IT, 8},
                                                                  {STAFF, 7},
                                                                  {SALES, 6},
                                                                  {PRODUCT, 5},
                                                                  {OPERATIONS, 4},
                                                                  {POLICY, 3},
                                                                  {MARKETS, 2},
                                                                  {FINANCE, 1}});
  const PlanningResult result = plan_knowledge_bases(inputs, records_of(inputs));
  for (size_t i = 33; i < 36; ++i) {
    EXPECT_EQ(result.records[i].suggested_knowledge_base, models::PENDING)
        << result.records[i].relative_path;
  }
  EXPECT_EQ(result.records[32].suggested_knowledge_base, name_of(POLICY));
}

TEST(PlanKnowledgeBasesTest, PlansAndRecords) {
  std::vector<analyzers::AnalysisInput> inputs = inputs_of({{STAFF, 3}, {TOP, 2}, {DEALER, 1}});
  std::vector<models::FileRecord> records = records_of(inputs);
  const std::string_view statuses[] = {models::READY, models::READY, models::NOT_READY,
                                       models::READY, models::READY, models::NEEDS_WORK};
  const std::string_view issues[] = {"超过3年未更新",
                                     "",
                                     "文件已加密，需要提供可读取版本；超过3年未更新",
                                     "",
                                     "",
                                     "疑似扫描文件，需要先识别文字"};
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].use_status = statuses[i];
    records[i].issues = issues[i];
    records[i].priority = models::MEDIUM;
    records[i].suggested_knowledge_base = "旧的名称";
  }

  const PlanningResult result = plan_knowledge_bases(inputs, records);

  const std::vector<models::KnowledgeBasePlan> expected_plans = {
      {"员工办事知识库", "人事、行政、考勤、福利和员工日常办事资料", 3, "需要优先整理",
       "部分资料需要确认是否仍在使用（2份）"},
      {models::PENDING, "暂时无法明确归类，需要结合实际用途人工确认", 2, "需要人工确认",
       "未发现集中问题"},
      {"经销商与客户服务知识库", "经销商政策、渠道业务、客户服务、常见问题和售后案例", 1,
       "部分资料需要整理", "扫描文件需要先识别文字（1份）"},
  };
  EXPECT_EQ(result.plans, expected_plans);

  // Copies with only the knowledge base replaced, in the given order.
  const std::string names[] = {name_of(STAFF),  name_of(STAFF),  name_of(STAFF),
                               models::PENDING, models::PENDING, name_of(DEALER)};
  ASSERT_EQ(result.records.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    models::FileRecord expected = records[i];
    expected.suggested_knowledge_base = names[i];
    EXPECT_EQ(result.records[i], expected) << i;
  }
  EXPECT_EQ(records[0].suggested_knowledge_base, "旧的名称");
}

TEST(PlanKnowledgeBasesTest, EmptyAndMismatchedLists) {
  const PlanningResult empty = plan_knowledge_bases({}, {});
  EXPECT_TRUE(empty.records.empty());
  EXPECT_TRUE(empty.plans.empty());

  const std::vector<analyzers::AnalysisInput> inputs = inputs_of({{STAFF, 2}});
  const std::vector<models::FileRecord> one_record = {inputs[0].record};
  try {
    plan_knowledge_bases(inputs, one_record);
    FAIL() << "expected a ValueError";
  } catch (const ValueError& error) {
    EXPECT_STREQ(error.what(), "文档分析结果与规划输入数量不一致");
  }
  EXPECT_THROW(plan_knowledge_bases({}, one_record), ValueError);
}

}  // namespace
}  // namespace quorvane::planner
