// Windows implementation of the platform interface.
//
// Paths are handed to the wide-character API with the \\?\ prefix so that
// folders deeper than 260 characters can be listed and read. Symbolic links
// and junctions alike count as links.

#define NOMINMAX
#include <windows.h>
// shellapi.h needs the declarations of windows.h first.
#include <shellapi.h>
// objbase.h: CoInitializeEx for the shell.
#include <objbase.h>

#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "quorvane/errors.h"
#include "quorvane/platform/filetime.h"
#include "quorvane/platform/os_error.h"
#include "quorvane/platform/platform.h"
#include "quorvane/platform/tm_conversion.h"
#include "quorvane/platform/windows_path.h"
#include "quorvane/text/unicode.h"

namespace quorvane::platform {

FileStatus file_status(const fs::path& path) {
  // CreateFileW without FILE_FLAG_OPEN_REPARSE_POINT follows links, as the
  // status of a linked file should.
  HANDLE h = ::CreateFileW(long_path(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw_last_error(path);
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL ok = ::GetFileInformationByHandle(h, &info);
  FileStatus status;
  if (ok) status = status_from_handle(h, info);
  ::CloseHandle(h);
  if (!ok) throw_last_error(path);
  return status;
}

uint32_t file_attributes(const fs::path& path) {
  try {
    return file_status(path).attributes;
  } catch (const OSError&) {
    return 0;
  }
}

std::vector<DirectoryEntry> list_directory(const fs::path& path) {
  // A drive root already ends in a separator; the \\?\ form takes no doubled
  // separators.
  std::wstring pattern = long_path(path);
  if (pattern.back() != L'\\') pattern.push_back(L'\\');
  pattern.push_back(L'*');
  WIN32_FIND_DATAW data;
  HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) throw_last_error(path);
  std::unique_ptr<void, BOOL (*)(HANDLE)> guard(h, ::FindClose);
  std::vector<DirectoryEntry> entries;
  for (;;) {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") {
      DirectoryEntry entry;
      entry.path = path / name;
      // Symbolic links and junctions are name surrogates. Other reparse
      // points, such as cloud-storage placeholders and deduplicated files,
      // are ordinary files and folders.
      entry.is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                      IsReparseTagNameSurrogate(data.dwReserved0);
      entry.attributes = data.dwFileAttributes;
      if (entry.is_link) {
        // The link's own attributes tell how it was made, not what it points
        // to: follow it, so a broken link is no folder.
        entry.is_directory = (file_attributes(entry.path) & FILE_ATTRIBUTE_DIRECTORY) != 0;
      } else {
        entry.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // What file_status would read, already in the listing: no call per
        // entry, which on a file share is a round trip each.
        FileStatus status;
        status.size = static_cast<int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
        split_filetime(data.ftLastWriteTime, status.modified_seconds, status.modified_nanoseconds);
        status.attributes = data.dwFileAttributes;
        status.is_directory = entry.is_directory;
        entry.status = status;
      }
      entries.push_back(std::move(entry));
    }
    if (!::FindNextFileW(h, &data)) {
      if (::GetLastError() != ERROR_NO_MORE_FILES) throw_last_error(path);
      break;
    }
  }
  return entries;
}

std::string path_to_utf8(const fs::path& path) { return native_to_utf8(path.native()); }

std::string native_to_utf8(const std::wstring& w) {
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t c = w[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 &&
        w[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // unpaired surrogate
    }
    text::append_utf8(out, c);
  }
  return out;
}

fs::path utf8_to_path(std::string_view text) {
  std::wstring w;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = text::next_code_point(text, i);
    if (c >= 0x10000) {
      w.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      w.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      w.push_back(static_cast<wchar_t>(c));
    }
  }
  return fs::path(w);
}

fs::path home_folder() {
  const wchar_t* home = _wgetenv(L"USERPROFILE");
  return home != nullptr ? fs::path(home) : fs::path();
}

LocalTime local_time(int64_t epoch_seconds) {
  const __time64_t t = static_cast<__time64_t>(epoch_seconds);
  struct tm local;
  if (_localtime64_s(&local, &t) != 0) throw ValueError("timestamp out of range");
  struct tm utc;
  if (_gmtime64_s(&utc, &t) != 0) throw ValueError("timestamp out of range");
  // The offset is local wall time minus UTC wall time at the same instant;
  // _mkgmtime64 may normalise what it is given, so it gets a copy of `local`.
  struct tm local_fields = local;
  utc.tm_isdst = 0;
  const __time64_t as_local = _mkgmtime64(&local_fields);
  const __time64_t as_utc = _mkgmtime64(&utc);
  return local_time_from_tm(local, static_cast<int>(as_local - as_utc));
}

double now_seconds() {
  FILETIME ft;
  ::GetSystemTimePreciseAsFileTime(&ft);
  int64_t seconds = 0;
  int32_t nanoseconds = 0;
  split_filetime(ft, seconds, nanoseconds);
  return static_cast<double>(seconds) + nanoseconds / 1e9;
}

bool open_with_default_application(const fs::path& path) {
  // The shell may hand the file to extensions made through COM, so COM must
  // be set up on the calling thread, which may be a short-lived background
  // thread. A thread where it already is (in either model) keeps its own.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const HINSTANCE result =
      ::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (SUCCEEDED(com)) ::CoUninitialize();
  return reinterpret_cast<INT_PTR>(result) > 32;
}

void throw_last_error(const fs::path& path) {
  throw_os_error(std::error_code(static_cast<int>(::GetLastError()), std::system_category()), path);
}

}  // namespace quorvane::platform
