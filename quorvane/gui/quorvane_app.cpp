// The window: start-up, look, widget tree, scrollable page and the choice of
// the folder. The scan job's side of the controller is in
// quorvane_app_job.cpp.

#include "quorvane/gui/quorvane_app.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "quorvane/contact_assets/branding.h"
#include "quorvane/gui/asset_path.h"
#include "quorvane/gui/dropped_paths.h"
#include "quorvane/gui/tk_dialogs.h"
#include "quorvane/gui/ui_font.h"
#include "quorvane/gui/window_constants.h"
#include "quorvane/platform/platform.h"
#include "quorvane/platform/thread_priority.h"

namespace quorvane::gui {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderPlaceholder = "尚未选择文件夹";
constexpr const char* kDropText = "松开即可选择这个文件夹";
constexpr const char* kDropAction = "copy";
constexpr const char* kNotAFolder = "请拖入或选择一个文件夹，而不是单个文件。";
// The photo image of the window icon.
constexpr const char* kIconImage = "::quorvane::icon";
// Field colour of the company entry while it is disabled.
constexpr const char* kDisabledField = "#EEF2F7";
// A scroll bar is shown only when the page is more than this many pixels
// taller than the visible area.
constexpr int kScrollTolerance = 2;
// Wheel steps move the page by this many scroll units (a tenth of the
// visible height each).
constexpr int kWheelUnits = 3;
// Room kept between a widget scrolled into view and the edge of the view.
constexpr int kRevealMargin = 14;

// The Tcl namespace of the window's variables and commands; made before any
// of them.
Tcl_Interp* with_namespace(Tcl_Interp* interp) {
  tcl_call(interp, {"namespace", "eval", "::quorvane", ""});
  return interp;
}

int to_int(const std::string& text) {
  try {
    return std::stoi(text);
  } catch (const std::exception&) {
    return 0;
  }
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += part;
  return out;
}

}  // namespace

QuorvaneApp::QuorvaneApp(Tcl_Interp* root) : QuorvaneApp(root, Options{}) {}

QuorvaneApp::QuorvaneApp(Tcl_Interp* root, Options options)
    : interp_(with_namespace(root)),
      options_(std::move(options)),
      folder_checks_(options_.folder_check),
      folder_(interp_, kFolderVariable, kFolderPlaceholder),
      company_(interp_, kCompanyVariable, ""),
      status_(interp_, kStatusVariable, kNoFolderStatus),
      progress_text_(interp_, kProgressTextVariable, kPrivacyHint),
      progress_percent_(interp_, kProgressPercentVariable, "0%"),
      result_summary_(interp_, kResultSummaryVariable, ""),
      scrollbar_check_([this] { run_callback([this] { _update_scrollbar_visibility(); }); }),
      result_resize_([this] { run_callback([this] { _resize_window(RESULT_HEIGHT); }); }),
      drop_([this] { run_callback([this] { _take_drop(); }); }),
      reveal_([this] { run_callback([this] { _reveal(); }); }) {
  platform::favour_interactive_thread();
  tkdnd_ = tcl_try_call(interp_, {"package", "present", "tkdnd"});
  drag_enabled_ = tkdnd_ || register_native_drop_target();
  font_family_ = ui_font_family(tcl_call_list(interp_, {"font", "families"}));

  configure_tk_dialogs(interp_);
  tcl_call(interp_, {"wm", "title", ".", std::string(APP_TITLE) + " v" + kVersion});
  set_window_icon();
  const int screen_height = to_int(tcl_call(interp_, {"winfo", "screenheight", "."}));
  tcl_call(interp_, {"wm", "geometry", ".",
                     std::to_string(WINDOW_WIDTH) + "x" +
                         std::to_string(fitted_window_height(COMPACT_HEIGHT, screen_height))});
  tcl_call(interp_, {"wm", "minsize", ".", 800, MIN_WINDOW_HEIGHT});
  tcl_call(interp_, {".", "configure", "-background", kPageBackground});

  _configure_styles();
  _build_ui();
  _set_progress_controls_visible(false);
  pump_timer_ = Tcl_CreateTimerHandler(100, &QuorvaneApp::pump_timer, this);
}

QuorvaneApp::~QuorvaneApp() {
  if (pump_timer_ != nullptr) Tcl_DeleteTimerHandler(pump_timer_);
  scrollbar_check_.cancel();
  result_resize_.cancel();
  drop_.cancel();
  reveal_.cancel();
}

void QuorvaneApp::set_window_icon() {
  // Windows takes the icon file itself; Tk elsewhere reads the same drawing
  // as a PNG photo. Any failure leaves the toolkit's default icon.
  const bool windows = tcl_call(interp_, {"tk", "windowingsystem"}) == "win32";
  const fs::path icon = application_asset_path(windows ? "app.ico" : "app.png");
  std::error_code ec;
  if (!fs::is_regular_file(icon, ec)) return;
  const std::string file = platform::path_to_utf8(icon);
  if (windows) {
    tcl_try_call(interp_, {"wm", "iconbitmap", ".", "-default", file});
    return;
  }
  if (tcl_try_call(interp_, {"image", "create", "photo", kIconImage, "-file", file})) {
    tcl_try_call(interp_, {"wm", "iconphoto", ".", "-default", kIconImage});
  }
}

TclWord QuorvaneApp::font(int size, bool bold) const {
  if (bold) return tcl_list({font_family_, size, "bold"});
  return tcl_list({font_family_, size});
}

void QuorvaneApp::add_command(const std::string& name,
                              std::function<int(const std::vector<std::string>&)> handler) {
  commands_.push_back(std::make_unique<TclCommand>(interp_, name, std::move(handler)));
}

void QuorvaneApp::_configure_styles() {
  const std::vector<std::string> themes = tcl_call_list(interp_, {"ttk::style", "theme", "names"});
  const bool vista = tcl_call(interp_, {"tk", "windowingsystem"}) == "win32" &&
                     std::find(themes.begin(), themes.end(), "vista") != themes.end();
  tcl_call(interp_, {"ttk::style", "theme", "use", vista ? "vista" : "clam"});

  struct LabelStyle {
    const char* name;
    const char* background;
    const char* foreground;
    int size;
    bool bold;
  };
  const LabelStyle label_styles[] = {
      {"Title.TLabel", kPageBackground, TEXT, 26, true},
      {"Subtitle.TLabel", kPageBackground, MUTED, 13, false},
      {"Brand.TLabel", BLUE, "#FFFFFF", 11, false},
      {"Field.TLabel", kCardBackground, TEXT, 12, true},
      {"Hint.TLabel", kCardBackground, MUTED, 11, false},
      {"Status.TLabel", kCardBackground, TEXT, 13, true},
      {"Progress.TLabel", kCardBackground, BLUE, 12, true},
      {"Summary.TLabel", LIGHT_BLUE, BLUE, 12, true},
  };
  tcl_call(interp_, {"ttk::style", "configure", "Page.TFrame", "-background", kPageBackground});
  tcl_call(interp_, {"ttk::style", "configure", "Card.TFrame", "-background", kCardBackground});
  for (const LabelStyle& style : label_styles) {
    tcl_call(interp_, {"ttk::style", "configure", style.name, "-background", style.background,
                       "-foreground", style.foreground, "-font", font(style.size, style.bold)});
  }
  // The company entry: its text kept off the border, and greyed while a
  // scan runs, when it takes no input.
  tcl_call(interp_, {"ttk::style", "configure", "Company.TEntry", "-padding", tcl_list({10, 1})});
  tcl_call(interp_,
           {"ttk::style", "map", "Company.TEntry", "-fieldbackground",
            tcl_list({"disabled", kDisabledField}), "-foreground", tcl_list({"disabled", MUTED})});
  tcl_call(interp_, {"ttk::style", "configure", "Health.Horizontal.TProgressbar", "-background",
                     "#2563EB", "-troughcolor", "#E5ECF6", "-bordercolor", "#E5ECF6", "-lightcolor",
                     "#2563EB", "-darkcolor", "#2563EB", "-thickness", 20});
}

void QuorvaneApp::_build_ui() {
  const std::string page = kPage;
  const std::string input = kInputCard;
  const std::string progress_card = kProgressCard;

  // The scrollable page: a canvas holding the page frame as a window item.
  tcl_call(interp_, {"frame", kShell, "-background", kPageBackground});
  tcl_call(interp_, {"pack", kShell, "-fill", "both", "-expand", 1});
  tcl_call(interp_,
           {"canvas", kPageCanvas, "-background", kPageBackground, "-highlightthickness", 0});
  tcl_call(interp_, {"pack", kPageCanvas, "-side", "left", "-fill", "both", "-expand", 1});
  tcl_call(interp_, {"ttk::scrollbar", kScrollbar, "-orient", "vertical", "-command",
                     tcl_script({kPageCanvas, "yview"})});
  tcl_call(interp_, {kPageCanvas, "configure", "-yscrollcommand", tcl_script({kScrollbar, "set"})});
  tcl_call(interp_,
           {"ttk::frame", page, "-style", "Page.TFrame", "-padding", tcl_list({42, 12, 42, 12})});
  page_window_ =
      tcl_call(interp_, {kPageCanvas, "create", "window", 0, 0, "-window", page, "-anchor", "nw"});
  add_command("::quorvane::page_configure", [this](const std::vector<std::string>&) {
    _on_page_configure();
    return TCL_OK;
  });
  add_command("::quorvane::canvas_configure", [this](const std::vector<std::string>&) {
    _on_canvas_configure();
    return TCL_OK;
  });
  add_command("::quorvane::content_configure", [this](const std::vector<std::string>&) {
    scrollbar_check_.schedule();
    return TCL_OK;
  });
  add_command("::quorvane::mousewheel", [this](const std::vector<std::string>& args) {
    _on_mousewheel(args.empty() ? 0 : to_int(args[0]));
    return TCL_OK;
  });
  tcl_call(interp_, {"bind", page, "<Configure>", tcl_script({"::quorvane::page_configure"})});
  tcl_call(interp_,
           {"bind", kPageCanvas, "<Configure>", tcl_script({"::quorvane::canvas_configure"})});
  tcl_call(interp_, {"bind", "all", "<MouseWheel>", tcl_script({"::quorvane::mousewheel", "%D"})});
  if (tcl_call(interp_, {"tk", "windowingsystem"}) == "x11") {
    // X11 reports the wheel as presses of buttons 4 (up) and 5 (down).
    tcl_call(interp_, {"bind", "all", "<Button-4>", tcl_script({"::quorvane::mousewheel", 120})});
    tcl_call(interp_, {"bind", "all", "<Button-5>", tcl_script({"::quorvane::mousewheel", -120})});
  }

  // Title and subtitle.
  tcl_call(interp_, {"ttk::label", page + ".title", "-text", APP_TITLE, "-style", "Title.TLabel",
                     "-anchor", "center"});
  tcl_call(interp_, {"pack", page + ".title", "-fill", "x"});
  tcl_call(interp_,
           {"ttk::label", page + ".subtitle", "-text", "快速了解企业现有资料能否用于建设知识库",
            "-style", "Subtitle.TLabel", "-anchor", "center"});
  tcl_call(interp_, {"pack", page + ".subtitle", "-fill", "x", "-pady", tcl_list({5, 14})});

  // The input card.
  tcl_call(interp_,
           {"ttk::frame", input, "-style", "Card.TFrame", "-padding", tcl_list({24, 12, 24, 12})});
  tcl_call(interp_, {"pack", input, "-fill", "x"});
  tcl_call(interp_, {"grid", "columnconfigure", input, 0, "-weight", 1});
  tcl_call(interp_, {"ttk::label", input + ".folder_label", "-text", "需要体检的文件夹", "-style",
                     "Field.TLabel"});
  tcl_call(interp_, {"grid", input + ".folder_label", "-row", 0, "-column", 0, "-sticky", "w"});

  ContrastButtonOptions choose;
  choose.text = drag_enabled_ ? "选择资料文件夹\n或直接把文件夹拖到这里" : "选择资料文件夹";
  choose.command = [this] { choose_folder(); };
  choose.label_options = {{"-font", font(15, true)}, {"-height", 3}};
  choose_button_ = std::make_unique<ContrastButton>(interp_, kChooseButton, std::move(choose));
  tcl_call(interp_, {"grid", kChooseButton, "-row", 1, "-column", 0, "-sticky", "ew", "-pady",
                     tcl_list({8, 6})});
  if (tkdnd_) register_drop_targets();

  const std::string path_frame = input + ".path_frame";
  tcl_call(interp_, {"frame", path_frame, "-background", LIGHT_BLUE, "-highlightthickness", 1,
                     "-highlightbackground", "#C7D8EF", "-highlightcolor", "#C7D8EF"});
  tcl_call(interp_, {"grid", path_frame, "-row", 2, "-column", 0, "-sticky", "ew"});
  tcl_call(interp_, {"label", path_frame + ".caption", "-text", "当前选择", "-font", font(11, true),
                     "-foreground", BLUE, "-background", LIGHT_BLUE, "-padx", 12, "-pady", 7});
  tcl_call(interp_, {"pack", path_frame + ".caption", "-side", "left"});
  tcl_call(interp_, {"label",         kPathLabel,
                     "-textvariable", kFolderVariable,
                     "-font",         font(11, false),
                     "-foreground",   MUTED,
                     "-background",   LIGHT_BLUE,
                     "-anchor",       "w",
                     "-justify",      "left",
                     "-wraplength",   610,
                     "-padx",         4,
                     "-pady",         7});
  tcl_call(interp_, {"pack", kPathLabel, "-side", "left", "-fill", "x", "-expand", 1});
  folder_.set(kFolderPlaceholder);

  tcl_call(interp_, {"ttk::label", kFolderHint, "-style", "Hint.TLabel", "-text",
                     drag_enabled_ ? "点击或拖入一个文件夹，工具会自动扫描全部子文件夹"
                                   : "点击选择一个文件夹，工具会自动扫描全部子文件夹"});
  tcl_call(interp_, {"grid", kFolderHint, "-row", 3, "-column", 0, "-sticky", "w", "-pady",
                     tcl_list({4, 0})});
  tcl_call(interp_, {"ttk::label", input + ".company_label", "-text", "企业名称（选填）", "-style",
                     "Field.TLabel"});
  tcl_call(interp_, {"grid", input + ".company_label", "-row", 4, "-column", 0, "-sticky", "w",
                     "-pady", tcl_list({12, 0})});
  tcl_call(interp_, {"ttk::entry", kCompanyEntry, "-textvariable", kCompanyVariable, "-font",
                     font(12, false), "-style", "Company.TEntry"});
  tcl_call(interp_, {"grid", kCompanyEntry, "-row", 5, "-column", 0, "-sticky", "ew", "-pady",
                     tcl_list({6, 3}), "-ipady", 7});
  tcl_call(interp_, {"ttk::label", input + ".company_hint", "-text", "不填写时，将使用文件夹名称",
                     "-style", "Hint.TLabel"});
  tcl_call(interp_, {"grid", input + ".company_hint", "-row", 6, "-column", 0, "-sticky", "w"});

  ContrastButtonOptions start;
  start.text = "开始体检";
  start.command = [this] { start_scan(); };
  start.disabled_background = "#64748B";
  start.disabled_foreground = "#FFFFFF";
  start.enabled = false;
  start.label_options = {{"-font", font(12, true)}, {"-padx", 30}, {"-pady", 12}};
  start_button_ = std::make_unique<ContrastButton>(interp_, kStartButton, std::move(start));
  tcl_call(interp_, {"grid", kStartButton, "-row", 7, "-column", 0, "-pady", tcl_list({16, 0})});

  // The progress card.
  tcl_call(interp_, {"ttk::frame", progress_card, "-style", "Card.TFrame", "-padding",
                     tcl_list({24, 14, 24, 14})});
  tcl_call(interp_, {"pack", progress_card, "-fill", "x", "-pady", tcl_list({16, 0})});
  tcl_call(interp_, {"ttk::label", kStatusLabel, "-textvariable", kStatusVariable, "-style",
                     "Status.TLabel", "-anchor", "center"});
  tcl_call(interp_, {"pack", kStatusLabel, "-fill", "x"});
  tcl_call(interp_, {"ttk::progressbar", kProgress, "-orient", "horizontal", "-mode", "determinate",
                     "-maximum", 100, "-style", "Health.Horizontal.TProgressbar"});
  tcl_call(interp_, {"pack", kProgress, "-fill", "x", "-pady", tcl_list({10, 4})});
  tcl_call(interp_, {"ttk::label", kProgressPercentLabel, "-textvariable", kProgressPercentVariable,
                     "-style", "Progress.TLabel", "-anchor", "center"});
  tcl_call(interp_, {"pack", kProgressPercentLabel, "-fill", "x"});
  tcl_call(interp_,
           {"ttk::label", kProgressHintLabel, "-textvariable", kProgressTextVariable, "-style",
            "Hint.TLabel", "-wraplength", 760, "-anchor", "center", "-justify", "center"});
  tcl_call(interp_, {"pack", kProgressHintLabel, "-fill", "x", "-pady", tcl_list({3, 0})});
  tcl_call(interp_, {"ttk::label", kSummaryLabel, "-textvariable", kResultSummaryVariable, "-style",
                     "Summary.TLabel", "-padding", tcl_list({14, 12, 14, 12}), "-anchor", "center",
                     "-justify", "center"});

  const std::string actions = kActionFrame;
  tcl_call(interp_, {"ttk::frame", actions, "-style", "Card.TFrame"});
  tcl_call(interp_, {"ttk::label", actions + ".heading", "-text",
                     "体检结果：网页报告 1 份 · Excel 清单 2 份", "-style", "Status.TLabel",
                     "-anchor", "center"});
  tcl_call(interp_, {"pack", actions + ".heading", "-fill", "x", "-pady", tcl_list({0, 10})});
  tcl_call(interp_, {"ttk::frame", actions + ".buttons", "-style", "Card.TFrame"});
  tcl_call(interp_, {"pack", actions + ".buttons", "-fill", "x"});
  auto result_button = [this](const char* path, const char* text, std::function<void()> command) {
    ContrastButtonOptions button;
    button.text = text;
    button.command = std::move(command);
    button.label_options = {{"-font", font(11, true)}, {"-padx", 18}, {"-pady", 11}};
    return std::make_unique<ContrastButton>(interp_, path, std::move(button));
  };
  report_button_ = result_button(kReportButton, "打开网页报告", [this] { open_report(); });
  rectification_button_ =
      result_button(kRectificationButton, "打开整改清单 Excel", [this] { open_rectification(); });
  inventory_button_ =
      result_button(kInventoryButton, "打开完整台账 Excel", [this] { open_inventory(); });
  tcl_call(interp_, {"pack", kReportButton, "-side", "left", "-fill", "both", "-expand", 1});
  tcl_call(interp_, {"pack", kRectificationButton, "-side", "left", "-fill", "both", "-expand", 1,
                     "-padx", 10});
  tcl_call(interp_, {"pack", kInventoryButton, "-side", "left", "-fill", "both", "-expand", 1});

  // The footer.
  tcl_call(interp_, {"ttk::frame", kBrandBar, "-style", "Card.TFrame"});
  tcl_call(interp_,
           {"pack", kBrandBar, "-side", "bottom", "-fill", "x", "-pady", tcl_list({12, 0})});
  const std::string separator = "   ·   ";
  tcl_call(interp_,
           {"ttk::label", std::string(kBrandBar) + ".text", "-style", "Brand.TLabel", "-padding",
            tcl_list({18, 8, 18, 8}), "-text",
            join({contact_assets::BRAND_NAME, separator, contact_assets::BRAND_POSITIONING,
                  separator, "手机/微信 ", contact_assets::CONTACT, separator, "v", kVersion})});
  tcl_call(interp_, {"pack", std::string(kBrandBar) + ".text", "-fill", "x"});

  // A page whose content grows or shrinks while the window keeps its size
  // (progress bar, summary and result buttons come and go, a long path wraps)
  // gets no <Configure> of its own; the cards do.
  for (const char* card : {kInputCard, kProgressCard}) {
    tcl_call(interp_, {"bind", card, "<Configure>", tcl_script({"::quorvane::content_configure"})});
  }
}

// ---------------------------------------------------------------------------
// The scrollable page.

void QuorvaneApp::_on_page_configure() {
  tcl_call(interp_, {kPageCanvas, "configure", "-scrollregion",
                     tcl_call(interp_, {kPageCanvas, "bbox", "all"})});
  scrollbar_check_.schedule();
}

void QuorvaneApp::_on_canvas_configure() {
  fit_page_item();
  scrollbar_check_.schedule();
}

void QuorvaneApp::fit_page_item() {
  const int canvas_width = to_int(tcl_call(interp_, {"winfo", "width", kPageCanvas}));
  const int canvas_height = to_int(tcl_call(interp_, {"winfo", "height", kPageCanvas}));
  const int page_height = to_int(tcl_call(interp_, {"winfo", "reqheight", kPage}));
  const int width = canvas_width;
  const int height = std::max(canvas_height, page_height);
  if (to_int(tcl_call(interp_, {kPageCanvas, "itemcget", page_window_, "-width"})) != width ||
      to_int(tcl_call(interp_, {kPageCanvas, "itemcget", page_window_, "-height"})) != height) {
    tcl_call(interp_,
             {kPageCanvas, "itemconfigure", page_window_, "-width", width, "-height", height});
  }
}

void QuorvaneApp::_update_scrollbar_visibility() {
  fit_page_item();
  const int canvas_height = to_int(tcl_call(interp_, {"winfo", "height", kPageCanvas}));
  const int page_height = to_int(tcl_call(interp_, {"winfo", "reqheight", kPage}));
  const bool needed = page_height - canvas_height > kScrollTolerance;
  const bool shown = !tcl_call(interp_, {"winfo", "manager", kScrollbar}).empty();
  if (needed && !shown) {
    tcl_call(interp_, {"pack", kScrollbar, "-side", "right", "-fill", "y", "-before", kPageCanvas});
  } else if (!needed && shown) {
    tcl_call(interp_, {"pack", "forget", kScrollbar});
  }
}

void QuorvaneApp::_scroll_into_view(const std::string& path) {
  // The widget was just placed or grown: Tk arranges the page, then the
  // page item is fitted to it and the scroll region follows, each step when
  // idle. All of that is done now, so the positions read below are final.
  tcl_call(interp_, {"update", "idletasks"});
  _update_scrollbar_visibility();
  tcl_call(interp_, {"update", "idletasks"});
  _on_page_configure();

  int top = 0;
  for (std::string w = path; w != kPage && !w.empty();
       w = tcl_call(interp_, {"winfo", "parent", w})) {
    top += to_int(tcl_call(interp_, {"winfo", "y", w}));
  }
  const int bottom = top + to_int(tcl_call(interp_, {"winfo", "height", path}));
  const int view_height = to_int(tcl_call(interp_, {"winfo", "height", kPageCanvas}));
  const int page_height =
      to_int(tcl_call(interp_, {kPageCanvas, "itemcget", page_window_, "-height"}));
  if (view_height <= 1 || page_height <= view_height) return;
  const int view_top = to_int(tcl_call(interp_, {kPageCanvas, "canvasy", 0}));
  // The least scrolling that shows the whole widget; one taller than the
  // view shows its top.
  int new_top = view_top;
  if (bottom + kRevealMargin > new_top + view_height)
    new_top = bottom + kRevealMargin - view_height;
  if (top - kRevealMargin < new_top) new_top = std::max(0, top - kRevealMargin);
  if (new_top == view_top) return;
  tcl_call(interp_, {kPageCanvas, "yview", "moveto",
                     Tcl_NewDoubleObj(static_cast<double>(new_top) / page_height)});
}

void QuorvaneApp::_on_mousewheel(int delta) {
  if (delta == 0) return;
  tcl_call(interp_,
           {kPageCanvas, "yview", "scroll", delta > 0 ? -kWheelUnits : kWheelUnits, "units"});
}

// ---------------------------------------------------------------------------
// Choosing the folder.

void QuorvaneApp::choose_folder() {
  TclWords dialog = {"tk_chooseDirectory",   "-parent",    ".", "-title",
                     "选择需要体检的文件夹", "-mustexist", 1};
  if (tcl_call(interp_, {"tk", "windowingsystem"}) == "x11") {
    // Tk's own dialog reopens where it was left and shows that folder's
    // listing from then, or a warning and the old listing when the folder
    // is gone. Named each time, the folder is listed as it is now; one that
    // no longer exists makes the dialog start in the working folder.
    const fs::path start =
        has_selection_ ? platform::utf8_to_path(folder_.get()) : platform::home_folder();
    if (!start.empty()) {
      dialog.emplace_back("-initialdir");
      dialog.emplace_back(platform::path_to_utf8(start));
    }
  }
  const std::string chosen = tcl_call(interp_, dialog);
  if (chosen.empty()) return;
  set_selected_folder(chosen);
}

void QuorvaneApp::set_selected_folder(const std::string& selected) {
  if (selected.empty()) {
    folder_checks_.forget();
    if (!running_) _clear_results();
    show_box("warning", kNotAFolder);
    return;
  }
  folder_checks_.start(platform::utf8_to_path(selected));
  // A folder on a disk that answers at once is taken at once, as if it were
  // checked here; one that does not is taken by the message pump whenever
  // its answer comes, and the window goes on meanwhile.
  constexpr std::chrono::milliseconds kQuickAnswer{1000};
  if (folder_checks_.wait_for_answer(kQuickAnswer)) _take_folder_answer();
}

void QuorvaneApp::_take_folder_answer() {
  const std::optional<FolderAnswer> answer = folder_checks_.take_answer();
  if (!answer) return;
  // Whatever the answer, the previous scan's results no longer belong to
  // the folder the user is choosing.
  if (!running_) _clear_results();
  if (!answer->folder) {
    show_box("warning", kNotAFolder);
    return;
  }
  folder_.set(platform::path_to_utf8(*answer->folder));
  has_selection_ = true;
  start_allowed_ = true;
  tcl_call(interp_, {kPathLabel, "configure", "-foreground", TEXT});
  status_.set(kFolderChosenStatus);
  if (!running_) start_button_->set_enabled(true);
}

std::string QuorvaneApp::handle_drop(const std::string& data) {
  handle_dropped_paths(dropped_paths(data));
  return kDropAction;
}

void QuorvaneApp::handle_dropped_paths(const std::vector<std::string>& paths) {
  if (!choose_button_->enabled()) return;
  // The drag source waits for the end of this handler before it finishes
  // the drag (and, for some, releases the pointer), so a warning box shown
  // in here would freeze the other program and could not be clicked. The
  // path is therefore taken when the window is next idle.
  dropped_folder_ = paths.empty() ? std::nullopt : std::optional<std::string>(paths.front());
  drop_.schedule();
}

void QuorvaneApp::set_drag_over_button(bool over) {
  if (over == drag_over_button_) return;
  drag_over_button_ = over;
  if (over) {
    handle_drag_enter();
  } else {
    handle_drag_leave();
  }
}

bool QuorvaneApp::drag_over_button(int x, int y) {
  const bool over = choose_button_ && choose_button_->enabled() &&
                    tcl_call(interp_, {"winfo", "containing", x, y}) == kChooseButton;
  set_drag_over_button(over);
  return over;
}

bool QuorvaneApp::register_native_drop_target() {
  // Where the toolkit has no drop support of its own (Windows, whose
  // package carries no tkdnd), the window takes drops through the system's
  // drag and drop, with the same handlers and rules as a tkdnd drop on the
  // folder button. The handlers run inside the system's calls, so nothing
  // they meet may leave them.
  if (tcl_call(interp_, {"tk", "windowingsystem"}) != "win32") return false;
  uintptr_t frame = 0;
  try {
    tcl_call(interp_, {"winfo", "id", "."});  // makes the window exist
    frame =
        static_cast<uintptr_t>(std::stoull(tcl_call(interp_, {"wm", "frame", "."}), nullptr, 0));
  } catch (const std::exception&) {
    return false;
  }
  platform::DropHandlers handlers;
  handlers.over = [this](int x, int y) {
    try {
      return drag_over_button(x, y);
    } catch (const std::exception&) {
      return false;
    }
  };
  handlers.leave = [this] {
    try {
      set_drag_over_button(false);
    } catch (const std::exception&) {
      // The look stays until the next drag; nothing else depends on it.
    }
  };
  handlers.drop = [this](int x, int y, const std::vector<std::string>& paths) {
    try {
      const bool over = drag_over_button(x, y);
      if (!over) return false;
      drag_over_button_ = false;
      handle_dropped_paths(paths);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  native_drop_ = platform::DropTarget::register_window(frame, handlers);
  return native_drop_ != nullptr;
}

void QuorvaneApp::_take_drop() {
  // The drop is over once its path is handed to the check, so the button
  // returns to its normal look at once; a refusal's warning box follows
  // when the check answers.
  if (dropped_folder_) set_selected_folder(*dropped_folder_);
  dropped_folder_.reset();
  choose_button_->set_drag_active(false);
}

std::string QuorvaneApp::handle_drag_enter() {
  if (choose_button_->enabled()) choose_button_->set_drag_active(true, kDropText);
  return kDropAction;
}

std::string QuorvaneApp::handle_drag_leave() {
  if (choose_button_->enabled()) choose_button_->set_drag_active(false);
  return kDropAction;
}

void QuorvaneApp::register_drop_targets() {
  auto answer = [this](const std::string& action) {
    Tcl_SetObjResult(interp_, Tcl_NewStringObj(action.c_str(), -1));
    return TCL_OK;
  };
  add_command("::quorvane::drop", [this, answer](const std::vector<std::string>& args) {
    return answer(handle_drop(args.empty() ? "" : args[0]));
  });
  add_command("::quorvane::drag_enter", [this, answer](const std::vector<std::string>&) {
    return answer(handle_drag_enter());
  });
  add_command("::quorvane::drag_leave", [this, answer](const std::vector<std::string>&) {
    return answer(handle_drag_leave());
  });
  tcl_call(interp_, {"tkdnd::drop_target", "register", kChooseButton, "DND_Files"});
  // tkdnd replaces %D with the dropped paths as one Tcl list word.
  tcl_call(interp_, {"bind", kChooseButton, "<<Drop>>", tcl_script({"::quorvane::drop", "%D"})});
  tcl_call(interp_,
           {"bind", kChooseButton, "<<DropEnter>>", tcl_script({"::quorvane::drag_enter"})});
  tcl_call(interp_,
           {"bind", kChooseButton, "<<DropLeave>>", tcl_script({"::quorvane::drag_leave"})});

  // tkdnd 2.6 on X11 (the version Debian 12 ships) hands every drag event
  // to the child of the top-level window under the pointer, never to a
  // widget further down such as the folder button. The window's shell
  // therefore takes the drag too and passes it on to the button's handlers
  // while the pointer is over the button; elsewhere it refuses the drop.
  add_command("::quorvane::window_drag", [this, answer](const std::vector<std::string>& args) {
    const bool over = args.size() == 2 &&
                      tcl_call(interp_, {"winfo", "containing", args[0], args[1]}) == kChooseButton;
    set_drag_over_button(over);
    return answer(over ? kDropAction : "refuse_drop");
  });
  add_command("::quorvane::window_drag_leave", [this, answer](const std::vector<std::string>&) {
    set_drag_over_button(false);
    return answer(kDropAction);
  });
  add_command("::quorvane::window_drop", [this, answer](const std::vector<std::string>& args) {
    if (!drag_over_button_) return answer("refuse_drop");
    drag_over_button_ = false;
    return answer(handle_drop(args.empty() ? "" : args[0]));
  });
  tcl_call(interp_, {"tkdnd::drop_target", "register", kShell, "DND_Files"});
  tcl_call(interp_,
           {"bind", kShell, "<<DropEnter>>", tcl_script({"::quorvane::window_drag", "%X", "%Y"})});
  tcl_call(interp_, {"bind", kShell, "<<DropPosition>>",
                     tcl_script({"::quorvane::window_drag", "%X", "%Y"})});
  tcl_call(interp_,
           {"bind", kShell, "<<DropLeave>>", tcl_script({"::quorvane::window_drag_leave"})});
  tcl_call(interp_, {"bind", kShell, "<<Drop>>", tcl_script({"::quorvane::window_drop", "%D"})});
}

void QuorvaneApp::show_box(const char* icon, const std::string& message) {
  tcl_call(interp_, {"tk_messageBox", "-parent", ".", "-icon", icon, "-type", "ok", "-title",
                     APP_TITLE, "-message", message});
}

void QuorvaneApp::run_callback(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& error) {
    Tcl_SetObjResult(interp_, Tcl_NewStringObj(error.what(), -1));
    Tcl_BackgroundException(interp_, TCL_ERROR);
  }
}

}  // namespace quorvane::gui
