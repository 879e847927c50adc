// Fuzzes parse_document() on raw file bytes. The first input byte chooses
// the extension, and so the reader; the rest is the file.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/fuzz_common.h"

namespace {

constexpr const char* kExtensions[] = {".docx", ".xlsx", ".pptx", ".pdf", ".txt"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string extension = kExtensions[data[0] % std::size(kExtensions)];
  const std::filesystem::path& path = quorvane::fuzz::scratch_file(extension);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  quorvane::fuzz::parse_and_check(path);
  return 0;
}
