// Kestrin's command-line mode on its own: the name list of a folder written to a file, no
// dialog and no Qt.
#include <iostream>
#include <string_view>
#include <vector>

#include "extractor/core/command_line.h"
#include "extractor/core/program_name.h"
#include "platform/interrupt.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  platform::UseBinaryStandardStreams();
  platform::EndCleanlyOnInterrupt();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return extractor::CommandLineMain(args, extractor::ProgramName(argv[0]), std::cout, std::cerr);
}
