// The extension table and the ignore rules of the folder walk.

#ifndef QUORVANE_SCANNER_CLASSIFY_H_
#define QUORVANE_SCANNER_CLASSIFY_H_

#include <filesystem>
#include <span>
#include <string>

namespace quorvane {

struct ExtensionRow {
  const char* suffix;
  const char* category;
  const char* display_type;
  const char* note;
};

// Consulted in this order, then the two fallback rows below.
inline constexpr ExtensionRow SUPPORTED_DOCUMENTS[] = {
    {".docx", "首批支持文档", "Word", ""},  {".pdf", "首批支持文档", "PDF", ""},
    {".xlsx", "首批支持文档", "Excel", ""}, {".pptx", "首批支持文档", "PPT", ""},
    {".txt", "首批支持文档", "文本", ""},   {".md", "首批支持文档", "文本", ""},
};
inline constexpr ExtensionRow LEGACY_DOCUMENTS[] = {
    {".doc", "待转换文档", "Word（旧格式）", "建议转换为常用格式"},
    {".xls", "待转换文档", "Excel（旧格式）", "建议转换为常用格式"},
    {".ppt", "待转换文档", "PPT（旧格式）", "建议转换为常用格式"},
};
inline constexpr ExtensionRow OTHER_BUSINESS_FILES[] = {
    {".csv", "其他业务文件", "表格数据", "第一版暂不读取正文"},
    {".rtf", "其他业务文件", "富文本", "第一版暂不读取正文"},
    {".odt", "其他业务文件", "开放文档", "第一版暂不读取正文"},
    {".ods", "其他业务文件", "开放表格", "第一版暂不读取正文"},
    {".odp", "其他业务文件", "开放演示文稿", "第一版暂不读取正文"},
};
inline constexpr ExtensionRow NO_SUFFIX_ROW = {"", "其他文件", "无扩展名文件",
                                               "需要人工确认文件类型"};
inline constexpr ExtensionRow OTHER_SUFFIX_ROW = {"*", "其他文件", "其他",
                                                  "第一版仅盘点，不读取正文"};

inline constexpr const char* IGNORED_NAMES[] = {".ds_store", "thumbs.db", "desktop.ini"};
inline constexpr const char* IGNORED_DIRECTORIES[] = {"$recycle.bin", "system volume information",
                                                      "__pycache__"};
inline constexpr const char* IGNORED_PREFIXES[] = {"~$", ".~lock."};

struct Classification {
  std::string category;
  std::string display_type;
  std::string note;

  bool operator==(const Classification&) const = default;
};

// (category, display type, note) of a file by its lower-cased suffix.
Classification classify_file(const std::filesystem::path& path);

// True when the walk leaves the entry out: a name starting with ".", an
// ignored name, an ignored prefix, or the Windows hidden or system attribute
// (read following links; 0 where the platform has none). Touches the disk.
bool should_ignore(const std::filesystem::path& path);

}  // namespace quorvane

#endif  // QUORVANE_SCANNER_CLASSIFY_H_
