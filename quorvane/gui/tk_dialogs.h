// Tk's own dialogs (the folder dialog on X11, message boxes, the warnings
// the folder dialog shows) in the program's language and at a usable size.

#ifndef QUORVANE_GUI_TK_DIALOGS_H_
#define QUORVANE_GUI_TK_DIALOGS_H_

#include <tcl.h>

namespace quorvane::gui {

// Makes Tk's dialogs speak Simplified Chinese whatever the environment's
// locale: sets Tk's message catalogue to "zh_cn" (Tk ships its texts) and
// corrects the few texts it gets wrong. Gives the folder dialog's path
// button a fixed width, so a long path is cut inside the button instead of
// widening the dialog past the screen and pushing its buttons off it. Call
// before the first dialog is made; without the catalogue package the
// dialogs keep Tk's English.
void configure_tk_dialogs(Tcl_Interp* interp);

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_TK_DIALOGS_H_
