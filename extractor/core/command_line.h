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
  bool version = false;
};

/// True when `args` (the arguments after the program's name) ask for this mode: one of them
/// starts with "--" or is "-h"; the program then runs headless instead of opening its dialog.
/// Anything else (Qt's single-dash options and their values) is left to the dialog, so a
/// mistyped long option ends in the usage rather than in a dialog.
bool IsCommandLine(std::span<const std::string_view> args);

/// Parses `args`. On a bad command line (an argument not in the table, an option given twice, a
/// missing or empty value, --extract or --output missing) returns nothing and sets `error` to
/// what is wrong, in one line.
std::optional<CommandLine> ParseCommandLine(std::span<const std::string_view> args,
                                            std::string& error);

/// The usage text, naming the program as `program`.
std::string Usage(std::string_view program);

/// Runs `line`: writes the list that Extract writes for the folder with the given boxes
/// checked. Messages go to `err` as they arise (a folder that cannot be listed is named while
/// the walk goes on), one per line, each starting with `program`. Returns the exit status: 0
/// when the list is written whole (folders that cannot be listed are named but give no failure,
/// as in the dialog), 1 when the list cannot be created or written.
int RunCommandLine(const CommandLine& line, std::string_view program, std::ostream& err);

/// The whole mode for `args`: parse, help, run. Bad arguments give the reason and the usage on
/// `err` and 2; `--help` or `-h` the usage on `out` and 0; else RunCommandLine's status, its
/// messages on `err`.
int CommandLineMain(std::span<const std::string_view> args, std::string_view program,
                    std::ostream& out, std::ostream& err);

}  // namespace extractor
