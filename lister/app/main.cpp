#include <string_view>
#include <vector>

#include "lister/app/window_main.h"
#include "lister/core/command_line.h"
#include "platform/interrupt.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  // Every level of a walk holds its folder open; let deep trees use all the descriptors the
  // system allows rather than the usual small default.
  platform::RaiseOpenFileLimit();
  // The command-line mode needs no display, so it is chosen before any Qt object exists.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (lister::IsCommandLineMode(args)) {
    platform::EndCleanlyOnInterrupt();
    return lister::CommandLineMain(args, 1, 2);
  }
  return RunWindow(argc, argv);
}
