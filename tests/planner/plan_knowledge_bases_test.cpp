/*
 * Drives plan_knowledge_bases from lists of folder and file count, with the folder steering each
 * file's category because the bodies are empty. inputs_of builds the files, records_of takes their
 * records, and summary_of reduces the resulting plans to names and sizes for comparison. The
 * expected results follow an order of steps: small names fold into a dominant one, names beyond
 * six become pending, and the plans are listed by size. Later tests check the records that come
 * back, the full plan fields and the handling of lists of unequal length.
 */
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
constexpr std::string_view kIt = "运维";          // IT系统与运维知识库
constexpr std::string_view kStaff = "考勤";       // 员工办事知识库
constexpr std::string_view kSales = "报价";       // 销售与客户服务知识库
constexpr std::string_view kProduct = "研发";     // 产品与解决方案知识库
constexpr std::string_view kOperations = "仓储";  // 生产与操作规范知识库
constexpr std::string_view kPolicy = "公文";      // 公司制度与管理知识库
constexpr std::string_view kMarkets = "股票";     // 财经与金融知识库
constexpr std::string_view kFinance = "预算";     // 财务与经营知识库
constexpr std::string_view kLegal = "诉讼";       // 合同与法务知识库
constexpr std::string_view kDealer = "经销商";    // 经销商与客户服务知识库
constexpr std::string_view kTop{};                // PENDING

// Maps a folder constant to the plan name expected for it. Folders not listed, kTop among them,
// give the pending name, so a new constant needs a line here or its cases would expect pending.
std::string name_of(std::string_view folder) {
  if (folder == kIt) return "IT系统与运维知识库";
  if (folder == kStaff) return "员工办事知识库";
  if (folder == kSales) return "销售与客户服务知识库";
  if (folder == kProduct) return "产品与解决方案知识库";
  if (folder == kOperations) return "生产与操作规范知识库";
  if (folder == kPolicy) return "公司制度与管理知识库";
  if (folder == kMarkets) return "财经与金融知识库";
  if (folder == kFinance) return "财务与经营知识库";
  if (folder == kLegal) return "合同与法务知识库";
  if (folder == kDealer) return std::string(kDealerCategory);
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
      // The number is the running total over all batches, so names do not repeat: 3 files then 2
      // give f0 to f2 and then f3 and f4.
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

// After folding, at most six names stay beside the pending group. With sizes 8 down to 1, the
// names of 2 and 1 files join as 3 pending, listed after the category that also has 3. With 90
// files and eight single ones, 90 of 98 is 0.92, so all eight fold first; in the other order three
// names would have become pending.
TEST(PlanKnowledgeBasesTest, FoldingLimitsAndPlanOrder) {
  struct Case {
    std::string_view label;
    std::vector<Batch> batches;
    Summary expected;
  };
  // Folding needs at least 10 placed files and a name holding at least 0.8 of them; 8 of 9 is
  // 0.89, but the total is too small. The expected size limits for a folded name fit 3% of the
  // total rounded down, but at least 1: 67 gives 2.01, so 2, and 66 gives 1.98, so 1. Pending
  // files are left out of these totals: with 5 of them present, staff holds 9 of 10, not 9 of 15,
  // and still takes in the single file.
  const Case cases[] = {
      {"total 10, share 0.9: the single file folds",
       {{kStaff, 9}, {kLegal, 1}},
       {{name_of(kStaff), 10}}},
      {"total 9: no folding",
       {{kStaff, 8}, {kLegal, 1}},
       {{name_of(kStaff), 8}, {name_of(kLegal), 1}}},
      {"the dominant name need not come first",
       {{kLegal, 1}, {kStaff, 9}},
       {{name_of(kStaff), 10}}},
      {"total 100, share 0.8: names of at most 3 fold",
       {{kStaff, 80}, {kLegal, 3}, {kPolicy, 4}, {kIt, 13}},
       {{name_of(kStaff), 83}, {name_of(kIt), 13}, {name_of(kPolicy), 4}}},
      {"total 100, share 0.79: nothing folds",
       {{kStaff, 79}, {kLegal, 3}, {kPolicy, 4}, {kIt, 14}},
       {{name_of(kStaff), 79}, {name_of(kIt), 14}, {name_of(kPolicy), 4}, {name_of(kLegal), 3}}},
      {"total 67: tiny limit 2",
       {{kStaff, 60}, {kLegal, 2}, {kIt, 5}},
       {{name_of(kStaff), 62}, {name_of(kIt), 5}}},
      {"total 66: tiny limit 1",
       {{kStaff, 60}, {kLegal, 2}, {kIt, 4}},
       {{name_of(kStaff), 60}, {name_of(kIt), 4}, {name_of(kLegal), 2}}},
      {"pending files never fold",
       {{kStaff, 9}, {kTop, 5}, {kLegal, 1}},
       {{name_of(kStaff), 10}, {models::PENDING, 5}}},
      {"eight names without a dominant one: the two smallest become pending",
       {{kIt, 8},
        {kStaff, 7},
        {kSales, 6},
        {kProduct, 5},
        {kOperations, 4},
        {kPolicy, 3},
        {kMarkets, 2},
        {kFinance, 1}},
       {{name_of(kIt), 8},
        {name_of(kStaff), 7},
        {name_of(kSales), 6},
        {name_of(kProduct), 5},
        {name_of(kOperations), 4},
        {name_of(kPolicy), 3},
        {models::PENDING, 3}}},
      {"a tie for sixth place goes to the earlier first file",
       {{kFinance, 1},
        {kIt, 3},
        {kStaff, 3},
        {kSales, 3},
        {kProduct, 3},
        {kOperations, 3},
        {kPolicy, 1}},
       {{name_of(kIt), 3},
        {name_of(kStaff), 3},
        {name_of(kSales), 3},
        {name_of(kProduct), 3},
        {name_of(kOperations), 3},
        {name_of(kFinance), 1},
        {models::PENDING, 1}}},
      {"folding runs before the six-at-most rule",
       {{kStaff, 90},
        {kIt, 1},
        {kSales, 1},
        {kProduct, 1},
        {kOperations, 1},
        {kPolicy, 1},
        {kMarkets, 1},
        {kFinance, 1},
        {kLegal, 1}},
       {{name_of(kStaff), 98}}},
      {"the pending group takes its place by size",
       {{kLegal, 3}, {kTop, 5}, {kStaff, 10}},
       {{name_of(kStaff), 10}, {models::PENDING, 5}, {name_of(kLegal), 3}}},
      {"all pending", {{kTop, 4}}, {{models::PENDING, 4}}},
      {"specialised names are names of their own",
       {{kDealer, 2}, {kSales, 1}},
       {{name_of(kDealer), 2}, {name_of(kSales), 1}}},
  };
  for (const Case& c : cases) {
    const std::vector<analyzers::AnalysisInput> inputs = inputs_of(c.batches);
    const PlanningResult result = plan_knowledge_bases(inputs, records_of(inputs));
    EXPECT_EQ(summary_of(result.plans), c.expected) << c.label;

    // Every record carries the name of the plan that counts it.
    for (const models::KnowledgeBasePlan& plan : result.plans) {
      int64_t carried = 0;
      for (const models::FileRecord& record : result.records) {
        carried += record.suggested_knowledge_base == plan.name ? 1 : 0;
      }
      EXPECT_EQ(carried, plan.document_count) << c.label << ": " << plan.name;
    }
    // The expected counts of each case add up to its number of inputs, so once the checks above
    // hold, equal sizes mean that no record has a name outside the plans.
    ASSERT_EQ(result.records.size(), inputs.size()) << c.label;
  }
}

TEST(PlanKnowledgeBasesTest, DemotedFilesShowThePendingName) {
  const std::vector<analyzers::AnalysisInput> inputs = inputs_of({{kIt, 8},
                                                                  {kStaff, 7},
                                                                  {kSales, 6},
                                                                  {kProduct, 5},
                                                                  {kOperations, 4},
                                                                  {kPolicy, 3},
                                                                  {kMarkets, 2},
                                                                  {kFinance, 1}});
  const PlanningResult result = plan_knowledge_bases(inputs, records_of(inputs));
  // The six kept batches hold 8+7+6+5+4+3 = 33 files, so 33 to 35 are the files of the two demoted
  // names and 32 is the last one that kept its category.
  for (size_t i = 33; i < 36; ++i) {
    EXPECT_EQ(result.records[i].suggested_knowledge_base, models::PENDING)
        << result.records[i].relative_path;
  }
  EXPECT_EQ(result.records[32].suggested_knowledge_base, name_of(kPolicy));
}

TEST(PlanKnowledgeBasesTest, PlansAndRecords) {
  // Only 4 of these files have a category, below the 10 that folding needs, so the single dealer
  // file keeps its own plan.
  std::vector<analyzers::AnalysisInput> inputs = inputs_of({{kStaff, 3}, {kTop, 2}, {kDealer, 1}});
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
    // An old name in each record shows that planning replaces it in the result and leaves the
    // caller's list unchanged.
    records[i].suggested_knowledge_base = "旧的名称";
  }

  const PlanningResult result = plan_knowledge_bases(inputs, records);

  // Of the staff files 1 of 3 is not ready, above 0.3, while 2 of 3 ready is below 0.7, hence the
  // priority status. Both pending files are ready, yet that group asks for manual confirmation
  // instead of being reported as usable. 超过3年未更新 appears in two staff records and beats the
  // encryption issue, which appears in one.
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
  const std::string names[] = {name_of(kStaff), name_of(kStaff), name_of(kStaff),
                               models::PENDING, models::PENDING, name_of(kDealer)};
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

  const std::vector<analyzers::AnalysisInput> inputs = inputs_of({{kStaff, 2}});
  const std::vector<models::FileRecord> one_record = {inputs[0].record};
  // The message is compared too, so the exception is caught by hand; FAIL is reached only if the
  // call returns normally.
  try {
    plan_knowledge_bases(inputs, one_record);
    FAIL() << "expected a ValueError";
  } catch (const ValueError& error) {
    EXPECT_STREQ(error.what(), "文档分析结果与规划输入数量不一致");
  }
  // Surplus records are refused even when there are no inputs, so an early return for empty inputs
  // must not come before the length check.
  EXPECT_THROW(plan_knowledge_bases({}, one_record), ValueError);
}

}  // namespace
}  // namespace quorvane::planner
