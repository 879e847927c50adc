/*
 * Turns the list text of a drop into usable paths, undoing a wrong decoding where the disk proves
 * it. Each element is tried as it stands first, and its repaired form replaces it only if that
 * names something.
 */
#include "quorvane/gui/dropped_paths.h"

#include <tcl.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "quorvane/platform/platform.h"
#include "quorvane/text/unicode.h"

namespace quorvane::gui {

namespace {

namespace fs = std::filesystem;

bool exists(const std::string& utf8_path) {
  std::error_code ec;
  return fs::exists(platform::utf8_to_path(utf8_path), ec);
}

// The bytes whose values are the code points of `text` when all of them
// are below U+0100 and at least one is above U+007F; nothing otherwise.
std::optional<std::string> latin1_bytes(const std::string& text) {
  std::string bytes;
  bool any_high = false;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      bytes.push_back(static_cast<char>(lead));
      ++i;
    } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      // Rebuilds one byte from a two-byte sequence: C3 A4 gives (3 << 6) | 0x24 = 0xE4, the first
      // byte of "中".
      bytes.push_back(static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F)));
      any_high = true;
      i += 2;
    } else {
      // Any other lead byte means a code point above U+00FF or malformed text, which cannot stand
      // for a single byte.
      return std::nullopt;
    }
  }
  if (!any_high) return std::nullopt;
  return bytes;
}

}  // namespace

std::vector<std::string> dropped_paths(std::string_view data) {
  const std::string text(data);
  int count = 0;
  const char** elements = nullptr;
  // With a null interpreter Tcl leaves no error message behind.
  if (Tcl_SplitList(nullptr, text.c_str(), &count, &elements) != TCL_OK) return {};
  std::vector<std::string> paths;
  paths.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) paths.push_back(repair_dropped_path(elements[i]));
  // Tcl_SplitList allocates the array and its strings as one block, so one free releases both,
  // after the strings are copied.
  Tcl_Free(reinterpret_cast<char*>(elements));
  return paths;
}

std::string repair_dropped_path(const std::string& path) {
  if (exists(path)) return path;
  const std::optional<std::string> bytes = latin1_bytes(path);
  if (!bytes || !text::is_valid_utf8(*bytes) || !exists(*bytes)) return path;
  return *bytes;
}

}  // namespace quorvane::gui
