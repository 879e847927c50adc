// ContrastButton driven with real X input: pointer, clicks and keys.

#include "quorvane/gui/contrast_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/gui/window_harness.h"

namespace quorvane::gui {
namespace {

using testing::click;
using testing::Desktop;
using testing::move_to;
using testing::option_of;
using testing::press;
using testing::tk;

// Background and ring are expected to share one of these colours in each state, so the ring stands
// out only with the focus, when Tk draws it in -highlightcolor.
constexpr const char* kNormal = "#102A43";
constexpr const char* kHover = "#0B66D6";
constexpr const char* kDisabled = "#64748B";

// A button ".button" under an entry ".entry" (somewhere else to keep the
// focus) on a private screen.
class ContrastButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tk(interp(), {"entry", ".entry"});
    tk(interp(), {"pack", ".entry", "-pady", 40});
    ContrastButtonOptions options;
    options.text = "开始体检";
    // The callback captures the fixture, so the button must not outlive it; TearDown destroys the
    // button first.
    options.command = [this] { ++calls_; };
    options.label_options = {{"-padx", 30}, {"-pady", 12}};
    button_ = std::make_unique<ContrastButton>(interp(), ".button", std::move(options));
    tk(interp(), {"pack", ".button", "-pady", 40});
    // The widgets have to be laid out and on screen before real pointer input can hit them.
    testing::settle(interp());
  }
  void TearDown() override { button_.reset(); }

  Tcl_Interp* interp() const { return desktop_.interp(); }
  std::string focus() const { return tk(interp(), {"focus"}); }
  std::string background() const { return option_of(interp(), ".button", "-background"); }
  // Tk draws this colour around the widget while it lacks the focus; the focused colour is a
  // separate option.
  std::string ring() const { return option_of(interp(), ".button", "-highlightbackground"); }
  std::string text() const { return option_of(interp(), ".button", "-text"); }
  void focus_on(const char* path) {
    // With -force, Tk claims the focus even if the application does not hold it at that moment.
    tk(interp(), {"focus", "-force", path});
    testing::settle(interp());
  }

  // Declared before the button, so it is destroyed after it and the interpreter is still there
  // when the button goes.
  Desktop desktop_;
  std::unique_ptr<ContrastButton> button_;
  int calls_ = 0;
};

TEST_F(ContrastButtonTest, FixedLabelSettings) {
  // A Tk label has no click or key behaviour of its own, so the reactions tested below come from
  // ContrastButton.
  EXPECT_EQ(tk(interp(), {"winfo", "class", ".button"}), "Label");
  EXPECT_EQ(option_of(interp(), ".button", "-relief"), "flat");
  EXPECT_EQ(option_of(interp(), ".button", "-borderwidth"), "0");
  EXPECT_EQ(option_of(interp(), ".button", "-takefocus"), "1");
  EXPECT_EQ(option_of(interp(), ".button", "-highlightthickness"), "2");
  EXPECT_EQ(option_of(interp(), ".button", "-highlightcolor"), "#7CB8FF");
  EXPECT_EQ(option_of(interp(), ".button", "-cursor"), "hand2");
  EXPECT_EQ(option_of(interp(), ".button", "-foreground"), "#FFFFFF");
  EXPECT_EQ(option_of(interp(), ".button", "-padx"), "30");  // passed on unchanged
  EXPECT_EQ(background(), kNormal);
  EXPECT_EQ(ring(), kNormal);
}

// Every round starts with the focus on the entry. For the click, the final focus check therefore
// proves that the button took it; for the keys, it shows that invoking did not give it away.
TEST_F(ContrastButtonTest, ClickReturnAndSpaceInvokeAndTakeTheFocus) {
  struct Case {
    const char* input;
    bool is_key;
  } cases[] = {{"click", false}, {"Return", true}, {"space", true}};
  int expected_calls = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    if (c.is_key) {
      // A key acts only while the button has the keyboard focus.
      focus_on(".entry");
      press(interp(), c.input);
      // The total from the earlier rounds must stand: in the Return round it is still 1 here and
      // becomes 2 once the button has the focus.
      EXPECT_EQ(calls_, expected_calls);
      focus_on(".button");
      press(interp(), c.input);
    } else {
      focus_on(".entry");
      click(interp(), ".button");
    }
    EXPECT_EQ(calls_, ++expected_calls);
    EXPECT_EQ(focus(), ".button");
  }
}

TEST_F(ContrastButtonTest, DisabledButtonDoesNothingAndLeavesTheFocus) {
  button_->set_enabled(false);
  EXPECT_EQ(background(), kDisabled);
  EXPECT_EQ(ring(), kDisabled);
  EXPECT_EQ(option_of(interp(), ".button", "-cursor"), "arrow");

  focus_on(".entry");
  click(interp(), ".button");
  EXPECT_EQ(focus(), ".entry");
  focus_on(".button");  // keys reach it only with the focus
  press(interp(), "Return");
  press(interp(), "space");
  // Being disabled does not stop the button from holding a focus that was forced on it.
  EXPECT_EQ(focus(), ".button");
  EXPECT_EQ(calls_, 0);
  // A disabled button has no hover look either.
  move_to(interp(), ".button");
  EXPECT_EQ(background(), kDisabled);
}

TEST_F(ContrastButtonTest, HoverFollowsThePointer) {
  move_to(interp(), ".button");
  EXPECT_EQ(background(), kHover);
  EXPECT_EQ(ring(), kHover);
  move_to(interp(), ".entry");
  EXPECT_EQ(background(), kNormal);
  EXPECT_EQ(ring(), kNormal);
}

TEST_F(ContrastButtonTest, DragLookIgnoresThePointerAndRestoresTheText) {
  // Passing through the disabled state must leave no trace: ending the drag look below has to give
  // the normal colour, not the disabled one.
  button_->set_enabled(false);
  button_->set_enabled(true);
  button_->set_drag_active(true, "松开即可选择这个文件夹");
  EXPECT_TRUE(button_->drag_active());
  EXPECT_EQ(text(), "松开即可选择这个文件夹");
  EXPECT_EQ(background(), kHover);
  EXPECT_EQ(ring(), kHover);
  EXPECT_EQ(option_of(interp(), ".button", "-foreground"), "#FFFFFF");
  // Entering and leaving would normally end in the normal colour, so keeping the hover colour
  // shows that the drag look overrides both events.
  move_to(interp(), ".button");
  move_to(interp(), ".entry");
  EXPECT_EQ(background(), kHover);

  button_->set_drag_active(false);
  EXPECT_EQ(text(), "开始体检");
  EXPECT_EQ(background(), kNormal);
  EXPECT_EQ(ring(), kNormal);

  // Without a text, or with an empty one, only the colour changes.
  button_->set_drag_active(true);
  EXPECT_EQ(text(), "开始体检");
  EXPECT_EQ(background(), kHover);
  // The drag look is already on here, so this also covers a repeated activation.
  button_->set_drag_active(true, "");
  EXPECT_EQ(text(), "开始体检");
  button_->set_drag_active(false);
  // The drag look does not change the enabled state, nor does it count as
  // a click.
  EXPECT_TRUE(button_->enabled());
  EXPECT_EQ(calls_, 0);
}

TEST_F(ContrastButtonTest, EnablingUnderThePointerShowsTheNormalColourUntilItReenters) {
  button_->set_enabled(false);
  // The pointer enters while the button is disabled, so that event brings no hover colour.
  // Enabling it under a resting pointer causes no new crossing.
  move_to(interp(), ".button");
  button_->set_enabled(true);
  EXPECT_EQ(background(), kNormal);
  EXPECT_EQ(option_of(interp(), ".button", "-cursor"), "hand2");
  // Only leaving and coming back produces the enter event that turns the hover colour on.
  move_to(interp(), ".entry");
  move_to(interp(), ".button");
  EXPECT_EQ(background(), kHover);
}

}  // namespace
}  // namespace quorvane::gui
