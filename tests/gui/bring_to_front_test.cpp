// Bringing the window to the front at start-up. Xvfb has no window manager
// to honour "stay on top", so the test records the toolkit commands the
// program gives, and when.

#include "quorvane/gui/bring_to_front.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "quorvane/gui/tcl_command.h"
#include "tests/gui/window_harness.h"

namespace quorvane::gui {
namespace {

using Clock = std::chrono::steady_clock;
using testing::pump_until;
using testing::tk;

struct Call {
  std::string command;
  Clock::duration at;
};

TEST(BringToFront, RaisesFocusesAndKeepsTheWindowOnTopForAWhile) {
  testing::Desktop desktop;
  Tcl_Interp* interp = desktop.interp();
  const Clock::time_point start = Clock::now();
  std::vector<Call> calls;
  TclCommand record(interp, "::quorvane_test_record", [&](const std::vector<std::string>& args) {
    if (!args.empty()) calls.push_back({args[0], Clock::now() - start});
    return TCL_OK;
  });
  for (const char* command : {"wm", "raise", "focus"}) {
    tk(interp, {"trace", "add", "execution", command, "enter", "::quorvane_test_record"});
  }

  BringToFront front(interp);
  ASSERT_TRUE(pump_until([&] {
    return !calls.empty() && calls.back().command.find("-topmost 0") != std::string::npos;
  }));

  std::vector<std::string> commands;
  commands.reserve(calls.size());
  for (const Call& call : calls) commands.push_back(call.command);
  const std::vector<std::string> expected = {"wm state .", "raise .", "wm attributes . -topmost 1",
                                             "focus -force .", "wm attributes . -topmost 0"};
  EXPECT_EQ(commands, expected);
  // Lower bounds only: the timers never fire early, however slow the machine.
  EXPECT_GE(calls.front().at, std::chrono::milliseconds(120));
  EXPECT_GE(calls.back().at - calls[3].at, std::chrono::milliseconds(900));
}

}  // namespace
}  // namespace quorvane::gui
