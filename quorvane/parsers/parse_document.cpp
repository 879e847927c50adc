#include "quorvane/parsers/parse_document.h"

#include <new>

#include "quorvane/errors.h"
#include "quorvane/models/file_record.h"
#include "quorvane/platform/platform.h"
#include "quorvane/text/unicode.h"

namespace quorvane {

namespace {

using Reader = ParseResult (*)(const std::filesystem::path&);

struct ParserRow {
  const char* extension;
  Reader reader;
};

// Lower-case extension to reader, read in order.
constexpr ParserRow PARSERS[] = {
    {".docx", parse_docx}, {".pdf", parse_pdf},  {".xlsx", parse_xlsx},
    {".pptx", parse_pptx}, {".txt", parse_text}, {".md", parse_text},
};

constexpr const char* LEGACY_EXTENSIONS[] = {".doc", ".ppt", ".xls"};

}  // namespace

ParseResult special_result(std::string issue) {
  ParseResult result;
  result.status = SPECIAL;
  result.issue = std::move(issue);
  return result;
}

std::string failure_issue(const std::exception& failure) {
  const auto* error = dynamic_cast<const Error*>(&failure);
  if (error == nullptr) {
    // Failures from outside the project's hierarchy.
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
      return "文件读取异常（MemoryError）";
    }
    if (dynamic_cast<const std::length_error*>(&failure) != nullptr ||
        dynamic_cast<const std::out_of_range*>(&failure) != nullptr) {
      return "文件可能损坏或格式异常（ValueError）";
    }
    return "文件读取异常（RuntimeError）";
  }
  const std::string name = error->error_name();
  if (dynamic_cast<const MissingComponentError*>(error) != nullptr) {
    return "缺少本地解析组件，请重新安装完整工具";
  }
  if (dynamic_cast<const PermissionError*>(error) != nullptr) {
    return "文件无法访问，请检查权限或是否被占用";
  }
  if (dynamic_cast<const OSError*>(error) != nullptr ||
      dynamic_cast<const ValueError*>(error) != nullptr ||
      dynamic_cast<const KeyError*>(error) != nullptr ||
      dynamic_cast<const EOFError*>(error) != nullptr ||
      dynamic_cast<const BadZipFile*>(error) != nullptr) {
    return "文件可能损坏或格式异常（" + name + "）";
  }
  return "文件读取异常（" + name + "）";
}

std::string normalize_text(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    std::string stripped = text::trim(part);
    if (stripped.empty()) continue;
    if (!out.empty()) out.push_back('\n');
    out += stripped;
  }
  return out;
}

ParseResult parse_document(const std::filesystem::path& path) {
  const std::string extension = extension_of(platform::path_to_utf8(path.filename()));
  for (const ParserRow& row : PARSERS) {
    if (extension != row.extension) continue;
    try {
      return row.reader(path);
    } catch (const std::exception& failure) {
      return special_result(failure_issue(failure));
    }
  }
  for (const char* legacy : LEGACY_EXTENSIONS) {
    if (extension == legacy) return special_result("旧版Office文件，建议转换为常用格式");
  }
  ParseResult result;
  result.status = UNAVAILABLE;
  result.issue = "第一版暂不支持读取此类文件";
  return result;
}

}  // namespace quorvane
