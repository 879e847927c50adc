// Where the program finds its packaged resource files (the Windows icon).

#ifndef QUORVANE_GUI_ASSET_PATH_H_
#define QUORVANE_GUI_ASSET_PATH_H_

#include <filesystem>
#include <string_view>

namespace quorvane::gui {

// The folder "assets" beside the running executable when that folder exists
// (the packaged program carries its resources there); otherwise the source
// tree's "packaging/windows/assets" (a program run from its build folder).
std::filesystem::path application_asset_folder();

// application_asset_folder() joined with `filename`. The file need not exist.
std::filesystem::path application_asset_path(std::string_view filename);

}  // namespace quorvane::gui

#endif  // QUORVANE_GUI_ASSET_PATH_H_
