#include <iostream>
#include <string_view>
#include <vector>

#include "extractor/app/dialog_main.h"
#include "extractor/core/command_line.h"
#include "extractor/core/program_name.h"
#include "platform/interrupt.h"

// The command-line mode is chosen before any Qt object exists, so it needs no display and pays
// for nothing of the dialog.
int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (extractor::IsCommandLine(args)) {
    platform::EndCleanlyOnInterrupt();
    return extractor::CommandLineMain(args, extractor::ProgramName(argv[0]), std::cout, std::cerr);
  }
  return RunDialog(argc, argv);
}
