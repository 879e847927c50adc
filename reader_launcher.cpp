// The reader program: reads the files the scanner hands it, one after
// another, and answers with their readings. The scanner starts it as a
// child process.

#include <string>
#include <vector>

#include "quorvane/platform/child_process.h"
#include "quorvane/scanner/reader_process.h"

int main(int argc, char** argv) {
  quorvane::platform::settle_child_process();
  return quorvane::scanner::reader_main(std::vector<std::string>(argv + 1, argv + argc));
}
