/*
 * Turns the argument list into a CommandLine through a table of rows, each an Option description
 * paired with a setter, and then runs it. `--du` is lifted out of the arguments before the table
 * parses the rest, because it may carry an optional value. The parsed command is then checked for
 * a usable mode. CommandLineMain answers help and version itself, sends a comparison to
 * CompareMain, and otherwise hands the command to RunCommandLine, writing the messages each path
 * collects to the error descriptor afterwards. Bad arguments end with the problem, the usage and
 * status 2.
 */
#include "lister/cli/command_line.h"

#include <sstream>

#include "command_line/option_table.h"
#include "command_line/outputs.h"
#include "lister/core/compare_run.h"
#include "lister/core/default_glyphs.h"

namespace lister {
namespace {

using Row = command_line::OptionRow<CommandLine>;
using command_line::Option;

// The help of a glyph option, with the glyph it starts from.
std::string GlyphHelp(std::string_view what, std::string_view glyph) {
  // For example GlyphHelp("branch", g) yields "branch glyph (default g)", with g the default
  // glyph's UTF-8 text.
  return std::string(what) + " glyph (default " + std::string(glyph) + ")";
}
// Defined before kOptions, so in this file's order of initialization they are built before the
// table rows that use them.
const std::string kVerticalHelp = GlyphHelp("vertical", kDefaultVerticalUtf8);
const std::string kBranchHelp = GlyphHelp("branch", kDefaultBranchUtf8);
const std::string kHorizontalHelp = GlyphHelp("horizontal", kDefaultHorizontalUtf8);

Option Switch(std::string_view name, std::string_view help) { return {name, {}, help}; }
Option Text(std::string_view name, std::string_view valueName, std::string_view help) {
  // mayBeEmpty lets the value be empty, such as an empty glyph or mask; File below leaves it at
  // the Option default.
  Option o{name, valueName, help};
  o.mayBeEmpty = true;
  return o;
}
Option File(std::string_view name, std::string_view help) { return {name, "FILE", help}; }
Option Progress(std::string_view name, std::string_view help) {
  Option o{name, {}, help};
  // Both progress options set exclusiveGroup 1, the only group used in this table.
  o.exclusiveGroup = 1;
  return o;
}
Option Root() {
  Option o{"--print", "ROOT", "walk folder ROOT (or give ROOT after --)"};
  // operand marks ROOT as the option that the one argument after "--" fills, as its help text
  // says.
  o.operand = true;
  return o;
}
Option Exclude() {
  Option o = Text("--exclude", "MASK",
                  "leave out files and folders named by the wildcard MASK (repeatable)");
  o.repeatable = true;
  return o;
}
Option Depth() {
  Option o{"--max-depth", "N",
           "enter folders down to level N only (the root's entries are level 1)"};
  o.check = command_line::WholeNumberFromOne;
  return o;
}
// The walk's own options, alike in both programs: their names and help from the walk.
Option WalkChoice(std::size_t row) {
  // The setters in kOptions take rows 0, 1 and 2 as one-file-system, gitignore and follow, so
  // WalkChoiceHelp must list them in that order.
  const platform::OptionHelp& help = platform::WalkChoiceHelp()[row];
  Option o{help.name, {}, help.text};
  o.shortName = help.shortName;
  return o;
}
// Folder totals and order.
Option Totals() {
  return Switch("--du",
                "show each folder's total: the sizes of the files below it, each file once "
                "(--du=disk: the space they take on disk); implies --size");
}
const char* SortKeyProblem(std::string_view value) {
  // A null return means the key parsed; otherwise the text names the accepted keys. The Sort row's
  // setter calls value() on ParseSortKey, which throws std::bad_optional_access for any key this
  // returns a problem for.
  return ParseSortKey(value) ? nullptr : "name, version, size or time";
}
Option Sort() {
  Option o{"--sort", "KEY",
           "order each folder's entries by name, version, size (largest first, implies --du) "
           "or time (newest first)"};
  o.check = SortKeyProblem;
  return o;
}

Option Compare() {
  Option o{"--compare", "SNAPSHOT LATER",
           "report what changed from the JSON snapshot SNAPSHOT to folder or snapshot LATER"};
  // The two values are appended to compare in order, so CompareMain reads compare[0] as the
  // snapshot and compare[1] as LATER.
  o.valueCount = 2;
  return o;
}
Option Help() {
  Option o{"--help", {}, "show this text"};
  o.shortName = "-h";
  return o;
}

// To add an output: a field of CommandLine, a row here, and its step in RunCommandLine.
const Row kOptions[] = {
    {Root(), [](CommandLine& c, std::string_view v) { c.root = v; }},
    {Text("--mask", "M", "list only files matching the wildcard M (default *.*)"),
     [](CommandLine& c, std::string_view v) { c.options.mask = v; }},
    {Switch("--hide-files", "no file lines (\"不显示文件\")"),
     [](CommandLine& c, std::string_view) { c.options.hideFiles = true; }},
    {Switch("--spaces", "spaces for folder lines (\"目录线用空格\")"),
     [](CommandLine& c, std::string_view) { c.options.spacesForFolderLines = true; }},
    {Switch("--size", "show file sizes (\"文件大小\")"),
     [](CommandLine& c, std::string_view) { c.options.showSize = true; }},
    {Text("--vertical", "G", kVerticalHelp),
     [](CommandLine& c, std::string_view v) { c.options.vertical = v; }},
    {Text("--branch", "G", kBranchHelp),
     [](CommandLine& c, std::string_view v) { c.options.branch = v; }},
    {Text("--horizontal", "G", kHorizontalHelp),
     [](CommandLine& c, std::string_view v) { c.options.horizontal = v; }},
    {Text("--space", "G", "space glyph (default one space)"),
     [](CommandLine& c, std::string_view v) { c.options.space = v; }},
    {File("--output", "write the text tree to FILE instead of standard output"),
     [](CommandLine& c, std::string_view v) { c.output = std::string(v); }},
    {File("--xml", "also write the tree document to FILE"),
     [](CommandLine& c, std::string_view v) { c.xml = std::string(v); }},
    {File("--html", "also write the rendered tree as one self-contained HTML page to FILE"),
     [](CommandLine& c, std::string_view v) { c.html = std::string(v); }},
    {File("--json", "also write the tree as one JSON document to FILE"),
     [](CommandLine& c, std::string_view v) { c.json = std::string(v); }},
    {Exclude(), [](CommandLine& c, std::string_view v) { c.rules.exclude.emplace_back(v); }},
    {Depth(),
     [](CommandLine& c, std::string_view v) { c.rules.maxDepth = command_line::Count(v); }},
    {WalkChoice(0), [](CommandLine& c, std::string_view) { c.walk.oneFileSystem = true; }},
    {WalkChoice(1), [](CommandLine& c, std::string_view) { c.walk.gitignore = true; }},
    {WalkChoice(2), [](CommandLine& c, std::string_view) { c.walk.follow = true; }},
    {Switch("--stop-at-error", "end the run at a folder that cannot be entered, as the window"),
     [](CommandLine& c, std::string_view) { c.stopAtError = true; }},
    {Switch("--keep-going", "go on past a folder that cannot be entered, naming it (the default)"),
     [](CommandLine&, std::string_view) {}},
    {Switch("--summary", "end with a summary line on standard error, even when it is no terminal"),
     [](CommandLine& c, std::string_view) { c.summary = true; }},
    {Progress("--progress", "show a progress line on standard error, even when it is no terminal"),
     [](CommandLine& c, std::string_view) { c.progress = true; }},
    {Progress("--no-progress", "show no progress line, even on a terminal"),
     [](CommandLine& c, std::string_view) { c.progress = false; }},
    // Taken before the table, for its optional value (see TakeTotals); here for the usage.
    {Totals(), [](CommandLine&, std::string_view) {}},
    {Sort(),
     [](CommandLine& c, std::string_view v) { c.sizes.order.key = ParseSortKey(v).value(); }},
    {Switch("--dirs-first", "a folder's subfolders before its files, each in the order chosen"),
     [](CommandLine& c, std::string_view) { c.sizes.order.foldersFirst = true; }},
    {Switch("--time", "show each entry's time of last change (JSON: \"modified\", in UTC)"),
     [](CommandLine& c, std::string_view) {
       // One switch sets two fields: the command's own time flag and showTime in options, which
       // CompareMain also copies into its command.
       c.time = true;
       c.options.showTime = true;
     }},
    {Compare(), [](CommandLine& c, std::string_view v) { c.compare.emplace_back(v); }},
    {Help(), [](CommandLine& c, std::string_view) { c.help = true; }},
    {Switch("--version", "show the program's name and version"),
     [](CommandLine& c, std::string_view) { c.version = true; }},
};

// The name put at the front of every message this mode writes, through command_line::Message.
constexpr std::string_view kProgram = "ramivue";

bool TakesValue(std::string_view arg) {
  // Matches exact spellings only: the long name or a non-empty short name, not `--output=x`, whose
  // value is already inside the argument.
  for (const Row& row : kOptions) {
    const Option& o = row.option;
    if (!o.valueName.empty() && (arg == o.name || (!o.shortName.empty() && arg == o.shortName))) {
      return true;
    }
  }
  return false;
}

// `--du` and `--du=disk`: a switch with an optional value, which the table has no form for.
// Taken out of `args` before the table parses the rest; a value of another option, or an
// operand after "--", stays what it is.
bool TakeTotals(std::vector<std::string_view>& args, SizesOptions& sizes, std::string& problem) {
  // Example: ["--output", "--du", "--du=disk"] keeps "--output --du" in rest and hands only
  // "--du=disk" to TakeSizesOption, since the first --du is the output's file name.
  std::vector<std::string> given;
  std::vector<std::string_view> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--") {
      // The "--" itself is kept with everything after it, so the table still ends its options
      // there and reads ROOT.
      rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    // starts_with catches every `--du=` value and leaves judging it to TakeSizesOption; a longer
    // name such as `--dus` falls through to the table.
    if (arg == "--du" || arg.starts_with("--du=")) {
      if (TakeSizesOption(args, i, sizes, given, problem) == platform::OptionTake::Bad) {
        // args is assigned only at the end, so on a Bad result it is left as it came and the
        // caller gives up the whole parse.
        return false;
      }
      continue;
    }
    rest.push_back(arg);
    // The bounds test leaves a value-taking option that ends the list on its own, for the table to
    // deal with.
    if (TakesValue(arg) && i + 1 < args.size()) rest.push_back(args[++i]);
  }
  args = std::move(rest);
  return true;
}

// What --compare and --print need of each other, or "".
std::string ModeProblem(const CommandLine& c) {
  // Help and version need no mode, so they pass whatever else is given; otherwise the first
  // failing rule names the problem.
  if (c.help || c.version) return "";
  if (c.compare.empty()) return c.root.empty() ? "--print ROOT is required" : "";
  if (!c.root.empty()) return "--compare and --print exclude each other";
  if (c.xml) return "--compare and --xml exclude each other";
  return "";
}

// The comparison's messages, each line as the program's.
int CompareMain(const CommandLine& c, int outFd, int errFd) {
  CompareCommand command;
  command.snapshot = c.compare[0];
  command.later = c.compare[1];
  command.options = c.options;
  command.rules = c.rules;
  // A FILE that writes to standard output ("-" or whatever outFd writes to) leaves output unset;
  // RunCompare is handed outFd as well.
  if (c.output && !command_line::WritesToStandardOutput(*c.output, outFd))
    command.output = c.output;
  command.json = c.json;
  command.html = c.html;
  std::ostringstream errors;
  // Stays 2 only when the request is refused below; otherwise RunCompare's status replaces it.
  int status = 2;
  const auto toStream = [&](const std::optional<std::string>& f) {
    return f && command_line::WritesToStandardOutput(*f, outFd);
  };
  // json and html, unlike output, must be real files: either one on standard output refuses the
  // comparison before it runs.
  if (toStream(command.json) || toStream(command.html)) {
    errors << "--json and --html of --compare need a FILE, not standard output\n";
  } else {
    status = RunCompare(command, outFd, errors);
  }
  std::istringstream lines(errors.str());
  std::string text;
  // Each line RunCompare wrote becomes a message in the program's name, gathered and written to
  // errFd in one WriteText.
  for (std::string line; std::getline(lines, line);) text += command_line::Message(kProgram, line);
  command_line::WriteText(errFd, text);
  return status;
}

}  // namespace

bool IsCommandLineMode(const std::vector<std::string_view>& args) {
  return command_line::IsCommandLineMode(args);
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string_view>& args,
                                            std::string& problem) {
  CommandLine command;
  // TakeTotals edits this copy, so args stays as the caller gave it.
  std::vector<std::string_view> rest = args;
  if (!TakeTotals(rest, command.sizes, problem)) return std::nullopt;
  if (!command_line::ParseInto<CommandLine>(kOptions, rest, command, problem)) return std::nullopt;
  // Totals are shown in the size text of file lines.
  if (command.sizes.ShowsSizes()) command.options.showSize = true;
  // Runs only after the table succeeded and replaces problem; an empty result means print or
  // compare has what it needs.
  problem = ModeProblem(command);
  if (!problem.empty()) return std::nullopt;
  return command;
}

std::string UsageText() {
  // The options part is built from kOptions on each call, so a new row shows in the usage with no
  // edit here.
  return "Usage: ramivue --print ROOT [options]\n"
         "       ramivue [options] -- ROOT\n"
         "       ramivue --compare SNAPSHOT FOLDER|SNAPSHOT2 [options]\n"
         "Draws the folder tree of ROOT as the window does and writes it to standard output,\n"
         "every line ending in CR LF. With no argument that starts with \"--\" the window opens,\n"
         "and arguments with one dash (-platform, -style, ...) go to Qt. A FILE of \"-\" is\n"
         "standard output, which one output at most may take.\n\nOptions:\n" +
         command_line::OptionLines(command_line::OptionsOf<CommandLine>(kOptions), 22) +
         "\nExit status: 0 all listed; 1 the run was abandoned, a folder was skipped or an output\n"
         "could not be written (the message on standard error says which); 2 bad arguments, a\n"
         "ROOT that is not a folder, or two outputs on one file or stream. With --compare, as\n"
         "diff's: 0 nothing changed; 1 something changed; 2 trouble (a snapshot that is not one,\n"
         "bad arguments, a folder either side could not read).\n";
}

int CommandLineMain(const std::vector<std::string_view>& args, int outFd, int errFd) {
  std::string problem;
  const auto command = ParseCommandLine(args, problem);
  if (!command) {
    command_line::WriteText(errFd, command_line::Message(kProgram, problem) + UsageText());
    return 2;
  }
  if (command->help || command->version) {
    // String-literal concatenation: PROJECT_VERSION_TEXT must expand to a literal.
    const std::string text = command->help ? UsageText() : "ramivue " PROJECT_VERSION_TEXT "\n";
    return command_line::WriteText(outFd, text) ? 0 : 1;
  }
  // CompareMain writes its own messages to errFd, so its status is returned directly.
  if (!command->compare.empty()) return CompareMain(*command, outFd, errFd);
  std::ostringstream errors;
  // Messages are buffered and written after the run in one WriteText; the ErrorStream made from
  // errFd and outFd is where the progress line is drawn.
  const int status =
      RunCommandLine(*command, outFd, errors, command_line::ErrorStreamOf(errFd, outFd));
  command_line::WriteText(errFd, errors.str());
  return status;
}

}  // namespace lister
