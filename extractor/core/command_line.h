#pragma once
// The headless mode of the program: the Extract command driven by arguments, with no display
// and no Qt.
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "extractor/core/extraction.h"

namespace extractor {

/// One parsed command line.
struct CommandLine {
  std::string folder;  // as given: absolute or relative, with or without a trailing separator
  std::string output;
  ExtractOptions options;
  bool help = false;
};

/// True when `args` (the arguments after the program's name) hold one of the options of this
/// mode; the program then runs headless instead of opening its dialog.
bool IsCommandLine(std::span<const std::string_view> args);

/// Parses `args`. On a bad command line returns nothing and sets `error` to what is wrong.
std::optional<CommandLine> ParseCommandLine(std::span<const std::string_view> args,
                                            std::string& error);

/// The usage text, naming the program as `program`.
std::string Usage(std::string_view program);

/// Runs the mode: writes the list that Extract writes for the folder with the given boxes
/// checked. Returns the exit status: 0 when the list is written whole (folders that cannot be
/// listed are named on `err` but give no failure, as in the dialog), 1 when the list cannot
/// be created or written (the reason on `err`), 2 on bad arguments (the usage on `err`).
/// `--help` prints the usage on `out` and returns 0.
int RunCommandLine(std::span<const std::string_view> args, std::string_view program,
                   std::ostream& out, std::ostream& err);

}  // namespace extractor
