/*
 * Chooses a reader by the extension row of the file's name, runs it, and turns a std::exception
 * thrown on the way into a result carrying a failure text. Both entry points share the row lookup,
 * the reader table and the failure texts; they differ only in whether the bytes come from opening
 * the path or from a source the caller already holds. Kinds without a reader function get a fixed
 * result, and their bytes are never opened.
 */
#include "quorvane/parsers/parse_document.h"

#include <new>
#include <stdexcept>
#include <string>

#include "quorvane/errors.h"
#include "quorvane/models/file_types.h"
#include "quorvane/parsers/readers.h"
#include "quorvane/platform/platform.h"

namespace quorvane::parsers {

namespace {

using ReadFile = ParseResult (*)(const std::filesystem::path&, const ByteSource&);

// The function of each reader that reads.
ReadFile reader_function(models::Reader reader) {
  switch (reader) {
    case models::Reader::kText:
      return parse_text;
    case models::Reader::kPdf:
      return parse_pdf;
    case models::Reader::kWord:
      return parse_docx;
    case models::Reader::kExcel:
      return parse_xlsx;
    case models::Reader::kPowerPoint:
      return parse_pptx;
    // Both kinds give a null function, which callers take as "not read"; unread_result() then
    // tells the two apart.
    case models::Reader::kNone:
    case models::Reader::kLegacy:
      break;
  }
  return nullptr;
}

}  // namespace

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
  // The narrow types are tested before the broad group below, because an error that is also an
  // OSError would otherwise get the damaged-file text.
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

namespace {

// The result for a file of a kind that is not read: by name alone.
ParseResult unread_result(models::Reader reader) {
  if (reader == models::Reader::kLegacy)
    return special_result("旧版Office文件，建议转换为常用格式");
  ParseResult result;
  result.status = models::UNAVAILABLE;
  result.issue = "第一版暂不支持读取此类文件";
  return result;
}

const models::ExtensionRow& row_of(const std::filesystem::path& path) {
  // Only the last path component is looked up, so directory names have no influence on the reader
  // chosen.
  return models::extension_row(platform::path_to_utf8(path.filename()));
}

}  // namespace

bool reads_content(const std::filesystem::path& path) {
  return reader_function(row_of(path).reader) != nullptr;
}

ParseResult parse_document(const std::filesystem::path& path) {
  const models::ExtensionRow& row = row_of(path);
  if (const ReadFile read = reader_function(row.reader)) {
    try {
      // Opening stands inside the try, so a file that cannot be opened also ends as a result. The
      // temporary source lives until the reader has returned.
      return read(path, ByteSource::open(path));
    } catch (const std::exception& failure) {
      return special_result(failure_issue(failure));
    }
  }
  return unread_result(row.reader);
}

ParseResult parse_from_source(const std::filesystem::path& path, const ByteSource& source) {
  const models::ExtensionRow& row = row_of(path);
  if (const ReadFile read = reader_function(row.reader)) {
    try {
      return read(path, source);
    } catch (const std::exception& failure) {
      return special_result(failure_issue(failure));
    }
  }
  return unread_result(row.reader);
}

}  // namespace quorvane::parsers
