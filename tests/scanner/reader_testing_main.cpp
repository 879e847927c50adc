// A reader program for tests: reads like the real one, but misbehaves on a
// file whose name holds one of these words:
//   qvtest-sleep    never answers
//   qvtest-crash    crashes
//   qvtest-exit     ends without answering
//   qvtest-garbage  answers with bytes that are not a reply
//   qvtest-hog      takes memory until none is left

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "quorvane/scanner/reader_process.h"

int main() {
  return quorvane::scanner::reader_main([](const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (name.find("qvtest-sleep") != std::string::npos) {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (name.find("qvtest-crash") != std::string::npos) std::abort();
    if (name.find("qvtest-exit") != std::string::npos) std::_Exit(0);
    if (name.find("qvtest-garbage") != std::string::npos) {
      std::fputs("QVRD this is not a reply at all, only noise", stdout);
      std::fflush(stdout);
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    if (name.find("qvtest-hog") != std::string::npos) {
      std::vector<char*> blocks;
      for (;;) {
        char* block = new char[64 << 20];
        std::memset(block, 1, 64 << 20);
        blocks.push_back(block);
      }
    }
  });
}
