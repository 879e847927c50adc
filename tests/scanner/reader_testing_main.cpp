// A reader program for tests: reads like the real one, but misbehaves on a
// file whose name holds one of these words:
//   qvtest-sleep    never answers
//   qvtest-crash    crashes
//   qvtest-exit     ends without answering
//   qvtest-garbage  answers with bytes that are not a reply
//   qvtest-hog      takes memory until none is left
//   qvtest-spin     works the processor for ever
//   qvtest-work     works the processor for a second, then reads

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "quorvane/platform/child_process.h"
#include "quorvane/scanner/reader_process.h"

int main(int argc, char** argv) {
  quorvane::platform::settle_child_process();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return quorvane::scanner::reader_main(arguments, [](const std::filesystem::path& path) {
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
    if (name.find("qvtest-spin") != std::string::npos) {
      std::atomic<uint64_t> spins{0};
      for (;;) spins.fetch_add(1, std::memory_order_relaxed);
    }
    if (name.find("qvtest-work") != std::string::npos) {
      const auto start = std::clock();
      while (std::clock() - start < CLOCKS_PER_SEC) {
      }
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
