#pragma once
// The command-line mode of the tree lister: the window's run without a window. Options are a
// table, so another output is one row plus one step after the run.
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/error_stream.h"
#include "lister/core/listing_rules.h"
#include "lister/core/run_options.h"
#include "lister/core/sizes_options.h"
#include "platform/walk_choices.h"

namespace lister {

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string root;      // as given; made absolute when run
  OptionValues options;  // the glyph edits, the mask and the three boxes
  // Each output's file, "-" for standard output.
  std::optional<std::string> output;  // the text tree's; none: standard output
  std::optional<std::string> xml;     // the tree document's; none: no document
  std::optional<std::string> html;    // the rendered page's; none: no page
  std::optional<std::string> json;    // the tree as JSON; none: no JSON
  ListingRules rules;                 // --exclude, --max-depth
  platform::WalkChoices walk;         // --one-file-system, --gitignore, --follow
  SizesOptions sizes;                 // --du[=disk], --sort, --dirs-first
  bool stopAtError = false;           // end at a folder that cannot be entered, as the window
  bool summary = false;               // the closing line on standard error, terminal or not
  std::optional<bool> progress;       // none: while standard error is a terminal
  bool time = false;                  // each entry's time of last change
  // --compare SNAPSHOT LATER: the earlier snapshot, then a folder or a second snapshot.
  std::vector<std::string> compare;
};

using command_line::ErrorStream;

/// True when `args` (without the program name) ask for the command-line mode: one of them starts
/// with "--" or is "-h". Anything else (Qt's single-dash options and their values) is left to
/// the window, so a mistyped long option ends in the usage rather than in a window.
bool IsCommandLineMode(const std::vector<std::string_view>& args);

/// Parses `args` (without the program name); "--" ends the options, and the one argument after
/// it is ROOT. On a bad argument (one not in the table, an option given twice, a missing value,
/// an empty folder or file name) returns nothing and sets `problem` to a one-line description.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string_view>& args,
                                            std::string& problem);

/// The usage text shown by --help and after a bad argument.
std::string UsageText();

/// Runs `command`: the text tree to `outFd` (or --output), the document to --xml, the JSON to
/// --json, each output named "-" (or naming what `outFd` writes to) to `outFd`. A ROOT that is
/// not a folder, or two outputs on one stream or file, end it before any output is made, with
/// status 2. Failure messages go to `err`, one per line, each starting with "ramivue: ", then
/// the summary line when asked for; the progress line is drawn on `stream.fd`. Returns the exit
/// status: 0 done, 1 a failure that ended the run or lost an output, or a folder skipped.
int RunCommandLine(const CommandLine& command, int outFd, std::ostream& err,
                   const ErrorStream& stream = {});

/// The whole mode for `args`: parse, help, run. Returns the exit status (2 for bad arguments; 1
/// when --help or --version cannot be written).
int CommandLineMain(const std::vector<std::string_view>& args, int outFd, int errFd);

}  // namespace lister
