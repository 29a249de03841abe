// A program for the limited child's tests: it writes, exits, spins or eats memory as told.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/limited_child.h"

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "print" && argc > 2) {
    for (int i = 2; i < argc; ++i) std::fputs(argv[i], stdout);
    return 0;
  }
  if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
  if (mode == "spin") {
    std::fputs("ready", stdout);
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (mode == "parent" && argc > 2) {
    // Starts the probe at argv[2] spinning as its own limited child, passes on its "ready" and
    // ends at once, leaving that child to the system.
    platform::RunProgramInChild(argv[2], {"spin"},
                                [](std::string_view bytes) {
                                  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
                                  std::fflush(stdout);
                                  std::_Exit(0);
                                },
                                {});
    return 1;
  }
  if (mode == "eat") {
    // Up to 256 MiB, every page touched; a failed allocation is status 3.
    constexpr std::size_t kBlock = 1 << 20;
    std::vector<std::unique_ptr<char[]>> held;
    try {
      for (int i = 0; i < 256; ++i) {
        held.emplace_back(new char[kBlock]);
        std::memset(held.back().get(), 1, kBlock);
      }
    } catch (const std::bad_alloc&) {
      return 3;
    }
    return 0;
  }
  std::fputs("usage: limited_child_probe print TEXT... | exit N | spin | eat | parent PROBE\n",
             stderr);
  return 2;
}
