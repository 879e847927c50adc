// The desktop application's main function.

#ifndef QUORVANE_GUI_APP_MAIN_H_
#define QUORVANE_GUI_APP_MAIN_H_

namespace quorvane::gui {

// Creates the window, runs the event loop until it closes and returns the
// process exit status.
int main(int argc, char** argv);

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_APP_MAIN_H_
