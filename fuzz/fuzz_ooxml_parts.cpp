// Fuzzes the OOXML readers on the XML of their parts. Compression and
// checksums would hide the XML from the mutator, so the input holds the part
// texts themselves and the target packs them into a valid (stored) ZIP
// archive before reading it.
//
// Input: the first byte chooses the package kind; the rest is split at each
// 0x1E byte into the texts of that kind's part names below, in order. Parts
// beyond the input are left out of the package.

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_common.h"

namespace {

struct PackageKind {
  const char* extension;
  std::vector<const char*> parts;
};

const PackageKind kKinds[] = {
    {".docx", {"_rels/.rels", "word/document.xml", "word/_rels/document.xml.rels"}},
    {".xlsx",
     {"_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml",
      "xl/sharedStrings.xml", "xl/styles.xml", "xl/worksheets/sheet2.xml"}},
    {".pptx",
     {"_rels/.rels", "ppt/presentation.xml", "ppt/_rels/presentation.xml.rels",
      "ppt/slides/slide1.xml", "ppt/slides/_rels/slide1.xml.rels", "ppt/slides/slide2.xml"}},
};

constexpr char kPartSeparator = '\x1e';

// Writes a ZIP archive at `path` holding `texts[i]` as member `names[i]`.
void write_package(const std::filesystem::path& path, const std::vector<const char*>& names,
                   const std::vector<std::string_view>& texts) {
  int error_code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error_code);
  if (archive == nullptr) std::abort();
  for (size_t i = 0; i < texts.size() && i < names.size(); ++i) {
    zip_source_t* source = zip_source_buffer(archive, texts[i].data(), texts[i].size(), 0);
    if (source == nullptr) std::abort();
    const zip_int64_t index = zip_file_add(archive, names[i], source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      std::abort();
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  if (zip_close(archive) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const PackageKind& kind = kKinds[data[0] % std::size(kKinds)];
  std::vector<std::string_view> texts;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (texts.size() < kind.parts.size()) {
    const size_t end = rest.find(kPartSeparator);
    texts.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  const std::filesystem::path& path = quorvane::fuzz::scratch_file(kind.extension);
  write_package(path, kind.parts, texts);
  quorvane::fuzz::parse_and_check(path);
  return 0;
}
