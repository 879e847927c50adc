// The program's entry: runs the application and exits with its status.

#include "quorvane/gui/app_main.h"

int main(int argc, char** argv) { return quorvane::gui::main(argc, argv); }
