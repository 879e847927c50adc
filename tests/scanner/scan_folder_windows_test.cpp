// Windows only: files other programs hold open.
#include <gtest/gtest.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <filesystem>
#include <map>
#include <string>

#include "quorvane/models/vocabulary.h"
#include "quorvane/scanner/scan_folder.h"
#include "tests/parsers/package_builder.h"
#include "tests/support/temp_dir.h"

namespace quorvane::scanner {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// An open handle to `path` that shares nothing with other openers, as a
// program that locks its file holds it.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(const fs::path& path)
      : handle_(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~ExclusiveLock() {
    if (held()) ::CloseHandle(handle_);
  }
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Read in this process (plain text) or in a reader process (a document), a
// locked file costs only itself and says why.
TEST(ScanFolder, FilesLockedByAnotherProgramAreInaccessibleNotDamaged) {
  TempDir dir;
  const fs::path text = dir.write("占用的说明.txt", "被其他程序占用的说明文字");
  const fs::path document = dir.write("占用的合同.docx", "");
  testing::write_zip(document, testing::docx_members("<w:p><w:r><w:t>合同条款</w:t></w:r></w:p>"));
  dir.write("普通.txt", "普通的说明文字");
  const ExclusiveLock text_lock(text);
  const ExclusiveLock document_lock(document);
  ASSERT_TRUE(text_lock.held());
  ASSERT_TRUE(document_lock.held());

  ScanOptions options;
  options.now = "2026-01-01T00:00:00+08:00";
  const ScanResult result = scan_folder(dir.path(), options);
  std::map<std::string, std::string> issues;
  for (const models::FileRecord& record : result.records) {
    issues[record.file_name] = record.parse_issue;
  }
  const std::string locked = "文件无法访问，请检查权限或是否被占用";
  EXPECT_EQ(issues,
            (std::map<std::string, std::string>{
                {"占用的说明.txt", locked}, {"占用的合同.docx", locked}, {"普通.txt", ""}}));
  EXPECT_TRUE(result.access_errors.empty());
}

}  // namespace
}  // namespace quorvane::scanner
