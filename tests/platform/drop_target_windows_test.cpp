// The window's drop target through the system's own drag and drop: a real
// OLE drag of a file list, started here with DoDragDrop and dropped at the
// pointer, reaches the handlers with the UTF-16 names converted to UTF-8.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quorvane/platform/drop_target.h"
#include "tests/support/ole_drag_windows.h"

namespace quorvane::platform {
namespace {

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  return ::DefWindowProcW(window, message, w, l);
}

// A plain visible top-level window, closed when the test ends.
class TestWindow {
 public:
  TestWindow() {
    WNDCLASSW type{};
    type.lpfnWndProc = window_procedure;
    type.hInstance = ::GetModuleHandleW(nullptr);
    type.lpszClassName = L"QuorvaneDropTargetTest";
    ::RegisterClassW(&type);
    // The first window of a fresh Wine session can be refused while its
    // desktop starts, which takes long on a busy machine: asked again for
    // up to half a minute.
    for (int attempt = 0; attempt < 300 && window_ == nullptr; ++attempt) {
      if (attempt > 0) ::Sleep(100);
      window_ = ::CreateWindowExW(WS_EX_TOPMOST, type.lpszClassName, L"drop target test",
                                  WS_POPUP | WS_VISIBLE, 100, 100, 400, 200, nullptr, nullptr,
                                  type.hInstance, nullptr);
    }
    ::SetForegroundWindow(window_);
    pump();
  }
  ~TestWindow() { ::DestroyWindow(window_); }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND handle() const { return window_; }

  static void pump() {
    MSG message;
    for (int i = 0; i < 50; ++i) {
      while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
      ::Sleep(10);
    }
  }

 private:
  HWND window_ = nullptr;
};

struct Calls {
  int over = 0;
  int leave = 0;
  std::vector<std::vector<std::string>> drops;
};

// Drags `names` here and drops them at screen point (x, y) of the window.
DWORD drag_to(int x, int y, const std::vector<std::wstring>& names) {
  ::SetCursorPos(x, y);
  TestWindow::pump();
  return testing::drag_files_to(x, y, names);
}

TEST(DropTarget, AFileListDroppedOnTheWindowReachesTheHandlersInUtf8) {
  ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
  {
    TestWindow window;
    Calls calls;
    DropHandlers handlers;
    // Only the right half of the window takes drops.
    handlers.over = [&](int x, int) {
      ++calls.over;
      return x >= 300;
    };
    handlers.leave = [&] { ++calls.leave; };
    handlers.drop = [&](int x, int, const std::vector<std::string>& paths) {
      if (x < 300) return false;
      calls.drops.push_back(paths);
      return true;
    };
    const std::unique_ptr<DropTarget> target =
        DropTarget::register_window(reinterpret_cast<uintptr_t>(window.handle()), handlers);
    ASSERT_NE(target, nullptr);

    const std::vector<std::wstring> names = {L"C:\\资料 文件夹\\2024 年度", L"D:\\other"};
    // Dropped on the right half: taken as a copy, never a move, with both
    // names whole, Chinese characters and spaces included.
    EXPECT_EQ(drag_to(400, 200, names), static_cast<DWORD>(DROPEFFECT_COPY));
    ASSERT_EQ(calls.drops.size(), 1u);
    EXPECT_EQ(calls.drops[0],
              (std::vector<std::string>{"C:\\资料 文件夹\\2024 年度", "D:\\other"}));
    EXPECT_GT(calls.over, 0);

    // Dropped on the left half: refused, nothing taken, and the drag's end
    // is told.
    const int leaves = calls.leave;
    EXPECT_EQ(drag_to(150, 200, names), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(calls.drops.size(), 1u);
    EXPECT_GT(calls.leave, leaves);
  }
  ::OleUninitialize();
}

TEST(DropTarget, NoWindowNoTarget) { EXPECT_EQ(DropTarget::register_window(0, {}), nullptr); }

}  // namespace
}  // namespace quorvane::platform
