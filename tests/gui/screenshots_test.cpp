// Screenshots of the window's four states on the smallest screen, written
// to <build folder>/test-artifacts/gui/ for a person to look at: Chinese
// text drawn (no empty boxes), nothing cut off at 900 × 660, the buttons as
// designed.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "quorvane/gui/quorvane_app.h"
#include "quorvane/gui/scan_job.h"
#include "tests/gui/window_harness.h"
#include "tests/support/temp_dir.h"

namespace quorvane::gui {
namespace {

namespace fs = std::filesystem;
using testing::pump_until;

TEST(Screenshots, IdleRunningFinishedAndFailed) {
  testing::TempDir dir;
  dir.write("企业资料/制度/员工手册.txt",
            "第一章 总则。本手册适用于公司全体员工，包括考勤、请假和报销制度。");
  dir.write("企业资料/合同/采购合同模板.md", "# 采购合同\n甲方与乙方就设备采购达成如下协议。");
  dir.write("企业资料/产品/产品说明.txt", "产品说明书：安装步骤、使用方法与常见问题。");
  // The first run shows its progress and waits for the test, then scans
  // for real; the second fails.
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  std::atomic<int> runs{0};
  ScanJob job = [&](const fs::path& source, const std::string& company, MessageQueue& messages) {
    if (++runs > 1) {
      messages.put(ScanFailure{"找不到待体检文件夹：" + source.string()});
      return;
    }
    messages.put(ScanProgress{"正在检查资料能否读取", 45});
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return released; });
    }
    run_scan(source, company, messages);
  };
  auto release = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  };

  testing::AppWindow window({.scan_job = job}, 720);
  Tcl_Interp* interp = window.interp();
  const auto status = [&] { return window.var(QuorvaneApp::kStatusVariable); };
  std::vector<fs::path> written;
  // The window at the top, and scrolled to its end.
  const auto shoot = [&](const std::string& state) {
    testing::tk(interp, {QuorvaneApp::kPageCanvas, "yview", "moveto", 0});
    written.push_back(testing::screenshot(interp, state + "-900x660"));
    testing::tk(interp, {QuorvaneApp::kPageCanvas, "yview", "moveto", 1});
    written.push_back(testing::screenshot(interp, state + "-scrolled-900x660"));
    testing::tk(interp, {QuorvaneApp::kPageCanvas, "yview", "moveto", 0});
  };
  shoot("idle");

  window.select((dir.path() / "企业资料"));
  Tcl_SetVar2(interp, QuorvaneApp::kCompanyVariable, nullptr, "远山科技有限公司", TCL_GLOBAL_ONLY);
  window.app.start_scan();
  ASSERT_TRUE(pump_until([&] { return status() == "正在检查资料能否读取"; }));
  shoot("running");

  release();
  ASSERT_TRUE(pump_until([&] { return status() == "体检完成"; }));
  shoot("finished");

  testing::BoxWatcher boxes(interp);
  window.app.start_scan();
  ASSERT_TRUE(pump_until([&] { return boxes.boxes().size() == 1 && status() == "体检未完成"; }));
  shoot("failed");

  for (const fs::path& file : written) {
    EXPECT_GT(fs::file_size(file), 1000u) << file;
    std::printf("screenshot: %s\n", file.c_str());
  }
}

}  // namespace
}  // namespace quorvane::gui
