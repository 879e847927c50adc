/*
 * Opens paths through the platform's default application, either directly or as a percent-encoded
 * file URI. Both ways first make the path absolute.
 */
#include "quorvane/gui/open_path.h"

#include <system_error>

#include "quorvane/platform/platform.h"

namespace quorvane::gui {

namespace {

namespace fs = std::filesystem;

fs::path absolute_path(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  // If no absolute form can be found, the path is used as given.
  return ec ? path : absolute;
}

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

[[maybe_unused]] bool is_drive_prefix(const std::string& text) {
  return text.size() >= 3 && text[0] == '/' &&
         ((text[1] >= 'A' && text[1] <= 'Z') || (text[1] >= 'a' && text[1] <= 'z')) &&
         text[2] == ':';
}

}  // namespace

bool open_path(const fs::path& path) {
  return platform::open_with_default_application(absolute_path(path));
}

std::string file_uri(const fs::path& path) {
  std::string text = platform::path_to_utf8(path);
#ifdef _WIN32
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
#endif
  // "C:/x" becomes "/C:/x"; a network path "//server/share" keeps its host.
  if (text.empty() || text[0] != '/') text.insert(text.begin(), '/');
#ifdef _WIN32
  const bool has_drive = is_drive_prefix(text);
#else
  const bool has_drive = false;
#endif
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = text.rfind("//", 0) == 0 ? "file:" : "file://";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (is_unreserved(c) || c == '/' || (i == 2 && has_drive)) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      // High four bits first, then the low four: a space, 0x20, gives "20".
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 0x0F]);
    }
  }
  return uri;
}

bool open_in_browser(const fs::path& path) {
  // The URI travels in a path object because that is the type the platform call is given in
  // open_path too.
  return platform::open_with_default_application(
      platform::utf8_to_path(file_uri(absolute_path(path))));
}

}  // namespace quorvane::gui
