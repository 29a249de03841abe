#pragma once
// The command-line mode of the tree lister: the window's run without a window. Options are a
// table, so another output is one row plus one step after the run.
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lister/core/listing_rules.h"
#include "lister/core/run_options.h"

namespace lister {

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string root;                   // as given; made absolute when run
  OptionValues options;               // the glyph edits, the mask and the three boxes
  std::optional<std::string> output;  // the text tree's file; none: standard output
  std::optional<std::string> xml;     // the tree document's file; none: no document
  std::optional<std::string> html;    // the rendered page's file; none: no page
  std::optional<std::string> json;    // the tree as JSON; none: no JSON
  ListingRules rules;                 // --exclude, --max-depth
  bool keepGoing = false;             // skip folders that cannot be entered, naming each
  bool summary = false;               // the closing line on standard error, terminal or not
  std::optional<bool> progress;       // none: while standard error is a terminal
};

/// What the run may tell on standard error besides its messages.
struct ErrorStream {
  int fd = -1;            // for the progress line; -1: none
  bool terminal = false;  // standard error is a terminal: summary and progress by default
  int columns = 0;        // its width, 0 when unknown
};

/// True when `args` (without the program name) ask for the command-line mode: one of them starts
/// with "--" or is "-h". Anything else (Qt's single-dash options and their values) is left to
/// the window, so a mistyped long option ends in the usage rather than in a window.
bool IsCommandLineMode(const std::vector<std::string_view>& args);

/// Parses `args` (without the program name). On a bad argument (one not in the table, an option
/// given twice, a missing value, an empty folder or file name) returns nothing and sets
/// `problem` to a one-line description.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string_view>& args,
                                            std::string& problem);

/// The usage text shown by --help and after a bad argument.
std::string UsageText();

/// Runs `command`: the text tree to `outFd` (or --output), the document to --xml, the JSON to
/// --json. Failure messages go to `err`, one per line, then the summary line when asked for;
/// the progress line is drawn on `stream.fd`. Returns the exit status: 0 done, 1 a failure that
/// ended the run or lost an output, or a folder skipped.
int RunCommandLine(const CommandLine& command, int outFd, std::ostream& err,
                   const ErrorStream& stream = {});

/// The whole mode for `args`: parse, help, run. Returns the exit status (2 for bad arguments).
int CommandLineMain(const std::vector<std::string_view>& args, int outFd, int errFd);

}  // namespace lister
