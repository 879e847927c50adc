// The knowledge-base categories: the nine scored categories with their
// keywords, the two narrower sales categories and the generic folder names.
//
// All tables are compile-time constants read in their stored order. The
// categories are the proposed knowledge bases: a category's name is shown to
// the user as the knowledge base's name, its description as what belongs in
// it.

#ifndef QUORVANE_PLANNER_KNOWLEDGE_CATEGORY_H_
#define QUORVANE_PLANNER_KNOWLEDGE_CATEGORY_H_

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace quorvane::planner {

// One category. `keywords` is empty for the specialised categories.
struct KnowledgeCategory {
  std::string_view name;
  std::string_view description;
  std::span<const std::string_view> keywords;

  friend bool operator==(const KnowledgeCategory& a, const KnowledgeCategory& b) {
    return a.name == b.name && a.description == b.description &&
           std::ranges::equal(a.keywords, b.keywords);
  }
};

namespace category_keywords {

inline constexpr std::array<std::string_view, 25> kIt = {
    "IT",   "信息技术", "信息化", "信息系统", "系统", "软件", "平台",  "账号", "权限",
    "登录", "网络",     "服务器", "数据库",   "接口", "API",  "运维",  "故障", "安装",
    "配置", "备份",     "恢复",   "监控",     "工单", "VPN",  "防火墙"};
inline constexpr std::array<std::string_view, 17> kStaff = {
    "人力", "人事", "人资", "HR",   "员工", "招聘", "入职", "离职", "考勤",
    "休假", "社保", "福利", "培训", "行政", "办公", "报销", "差旅"};
inline constexpr std::array<std::string_view, 13> kSales = {
    "销售", "客户", "商机", "线索", "销售话术", "报价",  "投标",
    "案例", "售前", "售后", "客服", "渠道",     "经销商"};
inline constexpr std::array<std::string_view, 10> kProduct = {
    "产品",     "解决方案", "功能",     "技术参数", "使用说明",
    "用户手册", "产品手册", "版本发布", "研发",     "需求说明"};
inline constexpr std::array<std::string_view, 14> kOperations = {
    "生产", "质量", "安全", "设备",   "操作", "作业", "工艺",
    "检验", "仓储", "物流", "供应链", "采购", "交付", "项目实施"};
inline constexpr std::array<std::string_view, 12> kPolicy = {
    "公司制度", "管理制度", "管理办法", "工作规范", "组织架构", "部门职责",
    "岗位职责", "内控",     "会议",     "公文",     "印章",     "档案"};
inline constexpr std::array<std::string_view, 17> kMarkets = {
    "财经", "金融", "股票", "证券", "基金",     "债券",     "期货", "外汇",    "银行",
    "保险", "理财", "投资", "行情", "宏观经济", "经济数据", "财报", "上市公司"};
inline constexpr std::array<std::string_view, 17> kFinance = {
    "财务", "财经", "财经共享", "会计", "总账", "预算",     "付款", "报销", "费用",
    "发票", "税务", "成本",     "资金", "资产", "经营分析", "审计", "结算"};
inline constexpr std::array<std::string_view, 10> kLegal = {
    "合同", "协议", "法务", "法律", "合规", "风险", "诉讼", "知识产权", "保密协议", "授权书"};

}  // namespace category_keywords

// The sales category, the only one that specialisation narrows, and the two
// names it can narrow to.
inline constexpr std::string_view kSalesCategory = "销售与客户服务知识库";
inline constexpr std::string_view kDealerCategory = "经销商与客户服务知识库";
inline constexpr std::string_view kStoreAssistantCategory = "门店销售助手知识库";

// The nine scored categories, in the order of scoring and of the score map.
inline constexpr std::array<KnowledgeCategory, 9> CATEGORIES = {{
    {"IT系统与运维知识库", "IT系统使用、账号权限、故障处理、网络安全和运维资料",
     category_keywords::kIt},
    {"员工办事知识库", "人事、行政、考勤、福利和员工日常办事资料", category_keywords::kStaff},
    {kSalesCategory, "销售流程、客户资料、销售话术、案例和客户服务资料", category_keywords::kSales},
    {"产品与解决方案知识库", "产品介绍、功能说明、解决方案和技术资料", category_keywords::kProduct},
    {"生产与操作规范知识库", "生产、质量、安全、设备、项目交付和操作规范",
     category_keywords::kOperations},
    {"公司制度与管理知识库", "公司制度、管理办法、组织职责和工作规范", category_keywords::kPolicy},
    {"财经与金融知识库", "财经资讯、金融市场、证券基金、宏观经济和投资理财资料",
     category_keywords::kMarkets},
    {"财务与经营知识库", "财务制度、预算、付款、税务和经营分析资料", category_keywords::kFinance},
    {"合同与法务知识库", "合同模板、法律事务、合规和风险管理资料", category_keywords::kLegal},
}};

// The two narrower sales categories, keyed by their names. They carry no
// keywords and are never scored.
inline constexpr std::array<KnowledgeCategory, 2> SPECIALIZED_CATEGORIES = {{
    {kDealerCategory, "经销商政策、渠道业务、客户服务、常见问题和售后案例", {}},
    {kStoreAssistantCategory, "门店销售流程、产品知识、导购话术、销售技巧和售后应对资料", {}},
}};

// Folder names that say nothing about the content. Membership is decided on
// normal forms (see normalize() in keyword_match.h).
inline constexpr std::array<std::string_view, 10> GENERIC_FOLDER_NAMES = {
    "其他",   "文件",     "文档",     "资料",     "待整理",
    "知识库", "临时资料", "公司资料", "共享资料", "测试用知识库"};

// The category named `name` among CATEGORIES and SPECIALIZED_CATEGORIES, or
// nullptr when there is none.
const KnowledgeCategory* find_category(std::string_view name);

}  // namespace quorvane::planner

#endif  // QUORVANE_PLANNER_KNOWLEDGE_CATEGORY_H_
