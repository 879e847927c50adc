// Drops a folder onto the window program's folder button as Explorer would,
// through the system's drag and drop, from a program of its own; for the
// Wine test of drops.
//
//   drop_files.exe TITLE PATH
//
// Finds the top-level window titled TITLE and drags PATH from here onto
// points of its client area, row by row, until one takes the drop. Prints
// where it was taken and how many points refused it. Exit status: 0 when a
// point took the drop as a copy after others refused it, 1 otherwise, 2 for
// bad arguments or no such window.

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ole_drag_windows.h"

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 3) {
    std::fprintf(stderr, "usage: drop_files TITLE PATH\n");
    return 2;
  }
  const std::wstring title = argv[1];
  const std::vector<std::wstring> names = {argv[2]};
  ::LocalFree(argv);

  HWND window = ::FindWindowW(nullptr, title.c_str());
  if (window == nullptr) {
    std::fprintf(stderr, "no window with that title\n");
    return 2;
  }
  if (FAILED(::OleInitialize(nullptr))) return 2;
  ::SetForegroundWindow(window);
  RECT client{};
  ::GetClientRect(window, &client);
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);

  constexpr int kStep = 40;
  int refused = 0;
  for (int y = kStep / 2; y < client.bottom; y += kStep) {
    for (int x = kStep / 2; x < client.right; x += kStep) {
      const DWORD effect = quorvane::testing::drag_files_to(origin.x + x, origin.y + y, names);
      if (effect == DROPEFFECT_NONE) {
        ++refused;
        continue;
      }
      std::printf("taken at (%d, %d) of the window as %s, after %d refusals\n", x, y,
                  effect == DROPEFFECT_COPY ? "a copy" : "another effect", refused);
      ::OleUninitialize();
      return effect == DROPEFFECT_COPY && refused > 0 ? 0 : 1;
    }
  }
  std::printf("no point took the drop (%d refusals)\n", refused);
  ::OleUninitialize();
  return 1;
}
