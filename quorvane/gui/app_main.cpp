#include "quorvane/gui/app_main.h"

#include <cstdio>

namespace quorvane::gui {

int main(int /*argc*/, char** /*argv*/) {
  std::fputs(
      "Quorvane工具 v1.0.5：窗口尚未完成。已构建扫描引擎，可用 build/quorvane_dump 文件夹 "
      "进行命令行体检。\n",
      stderr);
  return 1;
}

}  // namespace quorvane::gui
