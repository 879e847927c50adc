// Opening the results: a file with the system's default application, the
// report through its file URI in the default web browser.

#ifndef QUORVANE_GUI_OPEN_PATH_H_
#define QUORVANE_GUI_OPEN_PATH_H_

#include <filesystem>
#include <string>

namespace quorvane::gui {

// Makes `path` absolute and opens it with the system's default application
// for its type ("xdg-open", "open" on macOS, the shell's "open" action on
// Windows), as one argument, without a shell and without waiting. Returns
// false when nothing could be started; the window reports no failure.
bool open_path(const std::filesystem::path& path);

// The "file" URI of the absolute path `path`: "file://" followed by the path
// with "/" separators (and a "/" before a Windows drive letter), each byte of
// its UTF-8 text outside the unreserved set (letters, digits, "-", ".", "_",
// "~") percent-encoded, the separators and a drive's colon kept.
std::string file_uri(const std::filesystem::path& path);

// Hands the file URI of `path` made absolute to the default web browser.
// Returns false when nothing could be started.
bool open_in_browser(const std::filesystem::path& path);

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_OPEN_PATH_H_
