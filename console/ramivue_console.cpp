// Ramivue's command-line mode without Qt: the tree of a folder as text on standard output
// (and, with --xml, the tree document). Any other command line starts the window program,
// where this build has one.
#include <new>
#include <string_view>
#include <vector>

#include "console/window_program.h"
#include "lister/cli/command_line.h"
#include "platform/file_writer.h"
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
  try {
    return lister::CommandLineMain(args, 1, 2);
  } catch (const std::bad_alloc&) {
    // Unwound: every output's twin is gone and an earlier file stays whole.
    platform::WriteToStream(2, "ramivue: out of memory\n", "standard error");
    return 1;
  }
}
