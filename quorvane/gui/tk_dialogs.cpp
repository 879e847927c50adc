#include "quorvane/gui/tk_dialogs.h"

#include "quorvane/gui/tcl_call.h"

namespace quorvane::gui {

namespace {

// Texts whose translation in Tk's catalogue is wrong: it answers "Yes" and
// "No" with "确定" (OK) and "取消" (Cancel).
struct Correction {
  const char* english;
  const char* chinese;
};
constexpr Correction kCorrections[] = {{"&Yes", "&是"}, {"&No", "&否"}};

// Width of the folder dialog's path button, in average characters.
constexpr int kPathButtonWidth = 50;

}  // namespace

void configure_tk_dialogs(Tcl_Interp* interp) {
  if (tcl_try_call(interp, {"::msgcat::mclocale", "zh_cn"})) {
    // Tk's dialogs look their texts up from namespaces inside ::tk, where
    // its catalogue keeps them.
    for (const Correction& c : kCorrections) {
      tcl_try_call(interp, {"namespace", "eval", "::tk",
                            tcl_script({"::msgcat::mcset", "zh_cn", c.english, c.chinese})});
    }
  }
  // The path button is the dialog's one themed menu button; a positive
  // width fixes it instead of letting it follow the text.
  tcl_call(interp, {"option", "add", "*TkChooseDir*TMenubutton.width", kPathButtonWidth});
}

}  // namespace quorvane::gui
