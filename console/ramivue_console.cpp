// Ramivue's command-line mode without Qt: the tree of a folder as text on standard output
// (and, with --xml, the tree document). Any other command line starts the window program,
// where this build has one.
#include <string_view>
#include <vector>

#include "console/window_program.h"
#include "lister/core/command_line.h"
#include "platform/interrupt.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!lister::IsCommandLineMode(args)) {
    if (const auto failed = console::StartWindowProgram({"ramivue", "ramivue-window"}, argv)) {
      return *failed;
    }
  }
  platform::UseBinaryStandardStreams();
  // Every level of a walk holds its folder open; let deep trees use all the descriptors the
  // system allows rather than the usual small default.
  platform::RaiseOpenFileLimit();
  platform::EndCleanlyOnInterrupt();
  return lister::CommandLineMain(args, 1, 2);
}
