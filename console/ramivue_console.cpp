// Ramivue's command-line mode on its own: the tree of a folder as text on standard output
// (and, with --xml, the tree document), no window and no Qt.
#include <string_view>
#include <vector>

#include "lister/core/command_line.h"
#include "platform/interrupt.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  platform::UseBinaryStandardStreams();
  platform::EndCleanlyOnInterrupt();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return lister::CommandLineMain(args, 1, 2);
}
