#pragma once
// The headless mode of the program: the Extract command driven by arguments, with no display
// and no Qt.
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "command_line/error_stream.h"
#include "extractor/core/extract_rules.h"
#include "extractor/core/extraction.h"

namespace extractor {

/// One parsed command line.
struct CommandLine {
  std::string folder;  // as given: absolute or relative, with or without a trailing separator
  std::optional<std::string> output;  // the list's file, "-" for standard output; none: that too
  ExtractOptions options;
  bool help = false;
  bool version = false;
  ExtractRules rules;            // --exclude, --max-depth
  platform::WalkChoices walk;    // --one-file-system, --gitignore, --follow
  bool csv = false;              // CSV records in place of the lines and the summary
  bool csvRaw = false;           // with csv: fields as they are, formulas not neutralised
  bool csvBom = false;           // with csv: a byte-order mark first
  bool summary = false;          // the closing line on standard error, terminal or not
  std::optional<bool> progress;  // none: while standard error is a terminal
};

using command_line::ErrorStream;

/// True when `args` (the arguments after the program's name) ask for this mode: one of them
/// starts with "--" or is "-h"; the program then runs headless instead of opening its dialog.
/// Anything else (Qt's single-dash options and their values) is left to the dialog, so a
/// mistyped long option ends in the usage rather than in a dialog.
bool IsCommandLine(std::span<const std::string_view> args);

/// Parses `args`; "--" ends the options, and the one argument after it is FOLDER. On a bad
/// command line (an argument not in the table, an option given twice, a missing or empty value,
/// --extract missing) returns nothing and sets `error` to what is wrong, in one line.
std::optional<CommandLine> ParseCommandLine(std::span<const std::string_view> args,
                                            std::string& error);

/// The usage text, naming the program as `program`.
std::string Usage(std::string_view program);

/// Runs `line`: writes the list that Extract writes for the folder with the given boxes
/// checked, to --output or to standard output on `outFd`. Messages go to `err` as they arise (a
/// folder that cannot be listed is named while the walk goes on), one per line, each starting
/// with `program`, then the summary line when asked for; the progress line is drawn on
/// `stream.fd`. Returns the exit status: 0 when the list is written whole, 1 when it cannot be
/// created or written or when folders below could not be listed (after writing the list), 2
/// when FOLDER does not exist or is no folder (nothing is written then).
int RunCommandLine(const CommandLine& line, std::string_view program, std::ostream& err,
                   const ErrorStream& stream = {}, int outFd = 1);

/// The whole mode for `args`: parse, help, run. Bad arguments give the reason and the usage on
/// `err` and 2; `--help` or `-h` the usage on `out` and 0 (1 when it cannot be written); else
/// RunCommandLine's status, its messages on `err`, which is taken to be standard error
/// (descriptor 2) for the progress line and for the choice of summary and progress, and the
/// list on standard output `outFd` when no file is named. `program` is shown as a person may
/// read it (control characters as "?").
int CommandLineMain(std::span<const std::string_view> args, std::string_view program,
                    std::ostream& out, std::ostream& err, int outFd = 1);

}  // namespace extractor
