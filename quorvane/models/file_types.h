// The extension table: what the program makes of a file by its suffix, the
// category and type the inventory shows and the reader that reads it. The
// folder walk, the reader dispatch and the reader processes all consult this
// one table.

#ifndef QUORVANE_MODELS_FILE_TYPES_H_
#define QUORVANE_MODELS_FILE_TYPES_H_

#include <cstdint>
#include <string_view>

namespace quorvane::models {

// The reader of a kind of file.
enum class Reader : uint8_t {
  kNone,        // inventoried only
  kLegacy,      // an old Office format: reported, not read
  kText,        // plain text and Markdown
  kPdf,         // through poppler
  kWord,        // .docx, through the OOXML reader
  kExcel,       // .xlsx
  kPowerPoint,  // .pptx
};

struct ExtensionRow {
  const char* suffix;
  const char* category;
  const char* display_type;
  const char* note;
  Reader reader;
};

// Consulted in this order, then the two fallback rows below.
inline constexpr ExtensionRow SUPPORTED_DOCUMENTS[] = {
    {".docx", "首批支持文档", "Word", "", Reader::kWord},
    {".pdf", "首批支持文档", "PDF", "", Reader::kPdf},
    {".xlsx", "首批支持文档", "Excel", "", Reader::kExcel},
    {".pptx", "首批支持文档", "PPT", "", Reader::kPowerPoint},
    {".txt", "首批支持文档", "文本", "", Reader::kText},
    {".md", "首批支持文档", "文本", "", Reader::kText},
};
inline constexpr ExtensionRow LEGACY_DOCUMENTS[] = {
    {".doc", "待转换文档", "Word（旧格式）", "建议转换为常用格式", Reader::kLegacy},
    {".xls", "待转换文档", "Excel（旧格式）", "建议转换为常用格式", Reader::kLegacy},
    {".ppt", "待转换文档", "PPT（旧格式）", "建议转换为常用格式", Reader::kLegacy},
};
inline constexpr ExtensionRow OTHER_BUSINESS_FILES[] = {
    {".csv", "其他业务文件", "表格数据", "第一版暂不读取正文", Reader::kNone},
    {".rtf", "其他业务文件", "富文本", "第一版暂不读取正文", Reader::kNone},
    {".odt", "其他业务文件", "开放文档", "第一版暂不读取正文", Reader::kNone},
    {".ods", "其他业务文件", "开放表格", "第一版暂不读取正文", Reader::kNone},
    {".odp", "其他业务文件", "开放演示文稿", "第一版暂不读取正文", Reader::kNone},
};
inline constexpr ExtensionRow kNoSuffixRow = {"", "其他文件", "无扩展名文件",
                                              "需要人工确认文件类型", Reader::kNone};
inline constexpr ExtensionRow kOtherSuffixRow = {"*", "其他文件", "其他",
                                                 "第一版仅盘点，不读取正文", Reader::kNone};

// The row of the file named `file_name`, by its suffix lower-cased with the
// full lower-case mapping: the first row of the three tables with that
// suffix, else kNoSuffixRow for a name without suffix, else
// kOtherSuffixRow.
const ExtensionRow& extension_row(std::string_view file_name);

// True for the readers that go through a document library.
inline constexpr bool reads_through_library(Reader reader) {
  return reader == Reader::kPdf || reader == Reader::kWord || reader == Reader::kExcel ||
         reader == Reader::kPowerPoint;
}

}  // namespace quorvane::models

#endif  // QUORVANE_MODELS_FILE_TYPES_H_
