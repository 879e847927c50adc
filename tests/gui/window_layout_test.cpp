// The window's size on different screens and its scrollable page.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/gui/quorvane_app.h"
#include "quorvane/gui/window_constants.h"
#include "tests/gui/window_harness.h"
#include "tests/support/temp_dir.h"

namespace quorvane::gui {
namespace {

using testing::AppWindow;
using testing::tk;

int number(Tcl_Interp* interp, const TclWords& words) { return std::stoi(tk(interp, words)); }

int page_height(Tcl_Interp* interp) {
  return number(interp, {"winfo", "reqheight", QuorvaneApp::kPage});
}
int canvas_height(Tcl_Interp* interp) {
  return number(interp, {"winfo", "height", QuorvaneApp::kPageCanvas});
}
bool scrollbar_shown(Tcl_Interp* interp) {
  return testing::is_placed(interp, QuorvaneApp::kScrollbar);
}
// The canvas's first visible y coordinate.
int scroll_position(Tcl_Interp* interp) {
  return static_cast<int>(std::stod(tk(interp, {QuorvaneApp::kPageCanvas, "canvasy", 0})));
}

// Resizes the window. (Without a window manager under Xvfb, Tk keeps its
// own geometry against a resize by another X client, so the test asks Tk.)
void resize_window(Tcl_Interp* interp, int height) {
  tk(interp, {"wm", "geometry", ".", std::to_string(WINDOW_WIDTH) + "x" + std::to_string(height)});
  ASSERT_TRUE(testing::pump_until([&] { return canvas_height(interp) == height; }));
  testing::settle(interp);
}

// A job that finishes at once with empty results, so the summary and the
// result buttons make the page taller.
void finish_at_once(const std::filesystem::path&, const std::string&, MessageQueue& messages) {
  messages.put(ScanComplete{});
}

// Selects `folder` and runs a scan of the job in `window` to its end.
void run_to_results(AppWindow& window, const std::filesystem::path& folder) {
  window.select(folder);
  window.app.start_scan();
  ASSERT_TRUE(testing::pump_until([&] {
    return window.var(QuorvaneApp::kStatusVariable) == "体检完成" &&
           !tk(window.interp(), {"winfo", "manager", QuorvaneApp::kActionFrame}).empty();
  }));
  testing::settle(window.interp());
}

TEST(WindowLayout, SizeFollowsTheScreenHeight) {
  struct Case {
    int screen_height;
    int window_height;
  } cases[] = {{1080, 860}, {900, 810}, {720, 660}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen_height);
    AppWindow window({}, c.screen_height);
    EXPECT_EQ(number(window.interp(), {"winfo", "width", "."}), 900);
    EXPECT_EQ(number(window.interp(), {"winfo", "height", "."}), c.window_height);
    EXPECT_EQ(tk(window.interp(), {"wm", "minsize", "."}), "800 660");
    EXPECT_EQ(tk(window.interp(), {"wm", "title", "."}), "Quorvane工具 v1.0.5");
    // Only the screen that leaves no room for the whole page scrolls.
    EXPECT_EQ(scrollbar_shown(window.interp()), page_height(window.interp()) > c.window_height + 2);
  }
}

TEST(WindowLayout, FittedWindowHeight) {
  struct Case {
    int desired;
    int screen;
    int fitted;
  } cases[] = {{860, 1080, 860}, {860, 950, 860}, {860, 949, 859}, {860, 900, 810},
               {860, 750, 660},  {860, 720, 660}, {860, 0, 660},   {500, 1080, 660}};
  for (const Case& c : cases) {
    EXPECT_EQ(fitted_window_height(c.desired, c.screen), c.fitted) << c.desired << " " << c.screen;
  }
}

TEST(WindowLayout, ScrollBarAppearsAtThreePixelsAndGoesWhenTheWindowGrows) {
  AppWindow window;
  Tcl_Interp* interp = window.interp();
  const int content = page_height(interp);
  ASSERT_GT(content - 3, MIN_WINDOW_HEIGHT) << "the page is too short for this test";

  resize_window(interp, content - 2);
  EXPECT_FALSE(scrollbar_shown(interp));
  resize_window(interp, content - 3);
  EXPECT_TRUE(scrollbar_shown(interp));
  // The scroll bar sits at the right edge beside the canvas.
  EXPECT_GT(number(interp, {"winfo", "x", QuorvaneApp::kScrollbar}),
            number(interp, {"winfo", "x", QuorvaneApp::kPageCanvas}));
  resize_window(interp, content + 40);
  EXPECT_FALSE(scrollbar_shown(interp));
}

TEST(WindowLayout, FooterSitsAtTheBottomEdgeWhenTheContentIsShorter) {
  AppWindow window({}, 1080);
  Tcl_Interp* interp = window.interp();
  for (int height : {860, 1000}) {
    SCOPED_TRACE(height);
    resize_window(interp, height);
    ASSERT_LT(page_height(interp), height);
    const int footer_bottom = number(interp, {"winfo", "rooty", QuorvaneApp::kBrandBar}) +
                              number(interp, {"winfo", "height", QuorvaneApp::kBrandBar});
    const int window_bottom =
        number(interp, {"winfo", "rooty", "."}) + number(interp, {"winfo", "height", "."});
    EXPECT_EQ(footer_bottom, window_bottom - 12);  // the page's bottom padding
  }
}

TEST(WindowLayout, PageThatGrowsInAWindowOfFixedSizeStaysReachable) {
  testing::TempDir dir;
  AppWindow window({.scan_job = finish_at_once}, 720);
  Tcl_Interp* interp = window.interp();
  run_to_results(window, dir.path());

  // The page item follows the page's new height and the scroll region
  // covers it, so scrolling to the end shows the footer whole.
  EXPECT_TRUE(scrollbar_shown(interp));
  EXPECT_EQ(std::stoi(tk(interp, {QuorvaneApp::kPageCanvas, "itemcget", "1", "-height"})),
            page_height(interp));
  tk(interp, {QuorvaneApp::kPageCanvas, "yview", "moveto", 1});
  testing::settle(interp);
  const int footer_bottom = number(interp, {"winfo", "rooty", QuorvaneApp::kBrandBar}) +
                            number(interp, {"winfo", "height", QuorvaneApp::kBrandBar});
  EXPECT_EQ(footer_bottom, number(interp, {"winfo", "rooty", "."}) + 660 - 12);
}

// True when all of widget `path` lies inside the visible part of the page,
// as their positions on the screen show.
bool in_view(Tcl_Interp* interp, const char* path) {
  const int view_top = number(interp, {"winfo", "rooty", QuorvaneApp::kPageCanvas});
  const int view_bottom = view_top + canvas_height(interp);
  const int top = number(interp, {"winfo", "rooty", path});
  const int bottom = top + number(interp, {"winfo", "height", path});
  return number(interp, {"winfo", "ismapped", path}) == 1 && top >= view_top &&
         bottom <= view_bottom;
}

// A job that fails at once.
void fail_at_once(const std::filesystem::path&, const std::string&, MessageQueue& messages) {
  messages.put(ScanFailure{"磁盘已满"});
}

TEST(WindowLayout, EndOfAScanIsScrolledIntoViewOnCommonScreens) {
  struct Case {
    testing::ScreenSize screen;
    int window_height;
  } cases[] = {{{1366, 768}, 678}, {{1920, 1080}, 860}, {{1280, 720}, 660}};
  testing::TempDir dir;
  for (const Case& c : cases) {
    const std::string size = std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height);
    SCOPED_TRACE(size);
    {
      AppWindow window({.scan_job = finish_at_once}, c.screen);
      Tcl_Interp* interp = window.interp();
      run_to_results(window, dir.path());
      ASSERT_TRUE(testing::pump_until([&] {
        return in_view(interp, QuorvaneApp::kInventoryButton);
      })) << "the result buttons stay below the visible area";
      for (const char* button : {QuorvaneApp::kReportButton, QuorvaneApp::kRectificationButton,
                                 QuorvaneApp::kInventoryButton, QuorvaneApp::kSummaryLabel}) {
        EXPECT_TRUE(in_view(interp, button)) << button;
      }
      // The window keeps its size; only the page moved.
      EXPECT_EQ(number(interp, {"winfo", "width", "."}), WINDOW_WIDTH);
      EXPECT_EQ(number(interp, {"winfo", "height", "."}), c.window_height);
      std::printf("screenshot: %s\n", testing::screenshot(interp, "finished-" + size).c_str());
    }
    {
      AppWindow window({.scan_job = fail_at_once}, c.screen);
      Tcl_Interp* interp = window.interp();
      window.select(dir.path());
      // The page shows its top, as when Start is pressed.
      tk(interp, {QuorvaneApp::kPageCanvas, "yview", "moveto", 0});
      testing::BoxWatcher boxes(interp);
      window.app.start_scan();
      ASSERT_TRUE(testing::pump_until([&] { return boxes.boxes().size() == 1; }));
      testing::settle(interp);
      EXPECT_EQ(window.var(QuorvaneApp::kStatusVariable), "体检未完成");
      EXPECT_TRUE(in_view(interp, QuorvaneApp::kProgressCard));
      EXPECT_EQ(number(interp, {"winfo", "height", "."}), c.window_height);
      std::printf("screenshot: %s\n", testing::screenshot(interp, "failed-" + size).c_str());
    }
  }
}

TEST(WindowLayout, WindowCarriesTheApplicationIcon) {
  AppWindow window;
  Tcl_Interp* interp = window.interp();
  const unsigned long window_id = std::stoul(tk(interp, {"winfo", "id", "."}), nullptr, 0);
  const std::vector<std::pair<int, int>> sizes = testing::window_icon_sizes(window_id);
  ASSERT_FALSE(sizes.empty()) << "the window has no icon";
  EXPECT_EQ(sizes.front(), std::make_pair(256, 256));
  // The icon's tile is the brand blue it is drawn with.
  EXPECT_EQ(tk(interp, {"::quorvane::icon", "get", 128, 20}), "11 102 214");
}

TEST(WindowLayout, WheelScrollsThreeUnitsWhateverItsDelta) {
  testing::TempDir dir;
  AppWindow window({.scan_job = finish_at_once}, 720);
  Tcl_Interp* interp = window.interp();
  run_to_results(window, dir.path());
  const int range = page_height(interp) - canvas_height(interp);
  const int three_units = static_cast<int>(3 * 0.1 * canvas_height(interp));
  ASSERT_GT(range, three_units) << "the page is too short for this test";
  testing::move_to(interp, QuorvaneApp::kPage);

  // One unit is a tenth of the visible height, so three are 198 pixels,
  // give or take the toolkit's rounding.
  struct Case {
    int delta;
    int direction;
  } cases[] = {{-1, 1}, {-120, 1}, {0, 0}, {120, -1}, {1, -1}};
  tk(interp, {QuorvaneApp::kPageCanvas, "yview", "moveto", 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    testing::settle(interp);
    const int before = scroll_position(interp);
    const int expected = std::clamp(before + c.direction * three_units, 0, range);
    tk(interp, {"event", "generate", QuorvaneApp::kPage, "<MouseWheel>", "-delta", c.delta});
    testing::settle(interp);
    EXPECT_NEAR(scroll_position(interp), expected, 1);
  }
  // X11 reports a real wheel as buttons 5 (down) and 4 (up).
  tk(interp, {QuorvaneApp::kPageCanvas, "yview", "moveto", 0});
  testing::xdotool(interp, {"click", "5"});
  EXPECT_NEAR(scroll_position(interp), three_units, 1);
  testing::xdotool(interp, {"click", "4"});
  EXPECT_EQ(scroll_position(interp), 0);
}

}  // namespace
}  // namespace quorvane::gui
