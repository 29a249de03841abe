// Kestrin's command-line mode without Qt: the name list of a folder written to a file. Any
// other command line starts the dialog's program, where this build has one.
#include <iostream>
#include <new>
#include <string_view>
#include <vector>

#include "console/window_program.h"
#include "extractor/core/command_line.h"
#include "extractor/core/program_name.h"
#include "platform/interrupt.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!extractor::IsCommandLine(args)) {
    if (const auto failed = console::StartWindowProgram({"kestrin", "kestrin-window"}, argv)) {
      return *failed;
    }
  }
  platform::UseBinaryStandardStreams();
  platform::EndCleanlyOnInterrupt();
  try {
    return extractor::CommandLineMain(args, extractor::ProgramName(argv[0]), std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    // Unwound: the list's twin and the empty list made at the start are gone.
    std::cerr << extractor::ProgramName(argv[0]) << ": out of memory\n" << std::flush;
    return 1;
  }
}
