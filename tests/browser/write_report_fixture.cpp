// Writes the report of a fixed scan result into the folder named by the first
// argument and prints the written file's path. The browser test opens it.
//
// The scan holds every format family, all three use statuses, more problem
// kinds than the digest shows, example lists long enough to be cut, both kinds
// of knowledge-base card, and file, folder and company names made of markup.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "quorvane/models/vocabulary.h"
#include "quorvane/platform/platform.h"
#include "quorvane/report/export_report.h"
#include "quorvane/scanner/scan_result.h"

namespace {

using quorvane::models::FileRecord;

FileRecord record(std::string path, std::string type, const char* parse, const char* use,
                  std::string issues, int64_t length, int64_t size) {
  FileRecord r;
  // This has to come before path is moved from on the next line. Without a slash rfind gives npos,
  // and npos + 1 wraps to 0, so the whole path becomes the name; 制度/扫描件/合同扫描.pdf gives 合同扫描.pdf.
  r.file_name = path.substr(path.rfind('/') + 1);
  r.relative_path = std::move(path);
  r.display_type = std::move(type);
  r.parse_status = parse;
  r.use_status = use;
  r.issues = std::move(issues);
  r.content_length = length;
  r.size_bytes = size;
  return r;
}

quorvane::scanner::ScanResult fixture() {
  using namespace quorvane;
  // The order matters, since the code below addresses records by index, from 0 for the markup name
  // to 19 for the garbled text. A new record belongs at the end, or the indexes move. Several
  // issues share one string, separated by ；.
  std::vector<models::FileRecord> records = {
      record("<img src=x onerror=alert(1)>.txt", "文本", models::DIRECT, models::NEEDS_WORK,
             "内容较短；文件名称或归档位置不清楚", 120, 2048),
      record("人事/员工手册V1.docx", "Word", models::DIRECT, models::NOT_READY,
             "疑似存在多个版本；超过3年未更新", 8200, 180000),
      record("人事/员工手册V2.docx", "Word", models::DIRECT, models::NEEDS_WORK, "疑似存在多个版本",
             8600, 190000),
      record("人事/员工手册V3（2026正式版）.docx", "Word", models::DIRECT, models::READY, "", 9100,
             200000),
      record("人事/花名册.xlsx", "Excel", models::DIRECT, models::NEEDS_WORK,
             "可能包含敏感信息；Excel表头前有标题或说明", 3400, 64000),
      record("制度/差旅报销制度.pdf", "PDF", models::DIRECT, models::READY, "", 2600, 420000),
      record("制度/考勤制度（旧）.doc", "Word（旧格式）", models::SPECIAL, models::NOT_READY,
             "旧版Office格式，建议转换", 0, 56000),
      record("制度/扫描件/合同扫描.pdf", "PDF", models::SPECIAL, models::NOT_READY, "疑似扫描文件",
             0, 5200000),
      record("制度/扫描件/合同扫描2.pdf", "PDF", models::SPECIAL, models::NOT_READY, "疑似扫描文件",
             0, 4800000),
      record("销售/客户名单.xlsx", "Excel", models::DIRECT, models::NEEDS_WORK,
             "可能包含敏感信息；Excel排版较复杂", 12800, 98000),
      record("销售/产品介绍.pptx", "PPT", models::DIRECT, models::NEEDS_WORK, "PPT排版较复杂", 1500,
             3500000),
      record("销售/报价单模板.xlsx", "Excel", models::DIRECT, models::NEEDS_WORK,
             "附件/模板资料，建议单独管理", 300, 24000),
      record("新建文档.docx", "Word", models::DIRECT, models::NEEDS_WORK,
             "内容较短；文件名称或归档位置不清楚", 40, 12000),
      record("资料1.docx", "Word", models::DIRECT, models::NEEDS_WORK,
             "没有读取到有效内容；文件名称或归档位置不清楚", 0, 9000),
      record("资料2.docx", "Word", models::DIRECT, models::NEEDS_WORK,
             "有效内容过少；文件名称或归档位置不清楚", 15, 9000),
      record("最终版.docx", "Word", models::DIRECT, models::NEEDS_WORK, "文件名称或归档位置不清楚",
             700, 15000),
      record("备份/员工手册V2 - 副本.docx", "Word", models::DIRECT, models::NOT_READY,
             "完全重复资料（不建议重复入库）", 8600, 190000),
      record("技术/接口说明.md", "文本", models::DIRECT, models::READY, "", 5400, 30000),
      record("技术/架构图.vsdx", "其他", models::UNAVAILABLE, models::NOT_READY,
             "暂不支持读取该格式", 0, 800000),
      record("乱码说明.txt", "文本", models::DIRECT, models::NEEDS_WORK, "疑似乱码或读取异常", 900,
             4000),
  };
  records[1].version_group = "版本组001";
  records[2].version_group = "版本组001";
  records[3].version_group = "版本组001";
  // The V2 handbook is in a version group and a duplicate group at once: its copy is record 16,
  // with the same length 8600 and size 190000.
  records[2].duplicate_group = "重复组001";
  records[16].duplicate_group = "重复组001";
  // Records 4 and 9 are the two whose issues contain 可能包含敏感信息, so the details agree with the issue
  // text.
  records[4].sensitive_risks = "身份证号（12处）；手机号（30处）";
  records[9].sensitive_risks = "手机号（86处）";
  records[7].parse_issue = "疑似扫描文件，未读取到文字层";
  records[7].document_scale = 12;
  records[8].parse_issue = "疑似扫描文件，未读取到文字层";
  records[8].document_scale = 9;

  scanner::ScanResult result;
  // The root already contains the entity &amp;, which has to appear on the page as those five
  // characters; inserted without escaping it would show as a plain &.
  result.root = "/data/<b>&amp;";
  // Moved only now, because the edits by index above need the vector.
  result.records = std::move(records);
  // The numbers 6, 4, 2 and 8 add up to the 20 records above, so a record added there needs a
  // change here as well. The entry named by models::PENDING is the other kind of card.
  result.knowledge_base_plans = {
      {"制度流程知识库", "公司制度、流程规范和办事指引。", 6,
       "多数可以读取，有旧版和扫描件需要处理。", "存在多个版本的员工手册"},
      {"销售与客户知识库", "产品介绍、报价模板和客户资料。", 4, "含客户信息，需要限制访问范围。",
       "可能包含敏感信息"},
      {"<i>技术文档</i>库", "接口说明 & 架构资料", 2, "\"部分格式\"暂不支持", "'需要转换'"},
      {models::PENDING, "暂时无法判断用途的资料。", 8, "文件名称不清楚。", "命名或归档不清楚"},
  };
  return result;
}

}  // namespace

// Exit code 2 means a wrong argument count, 1 a failure while building or writing the report, and
// 0 success. Messages go to standard error, so that standard output carries nothing but the path.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_report_fixture OUTPUT_FOLDER\n";
    return 2;
  }
  try {
    // The company name holds angle brackets, an ampersand and both kinds of quote, which puts
    // escaping to the test in text as well as in attribute values.
    const auto written = quorvane::report::export_report(
        fixture(), quorvane::platform::utf8_to_path(argv[1]), "远山科技 <R&D> \"总部\" '华东'");
    std::cout << quorvane::platform::path_to_utf8(written) << "\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
