/*
 * Holds the headless mode's option table and the entry points around it. Each row pairs an
 * option's description with a setter into CommandLine, and parsing, the choice of mode and the
 * usage text all read the same table. ParseCommandLine adds the checks between options that the
 * rows cannot express. CommandLineMain parses, answers --help or --version, and otherwise hands
 * the parsed line to RunCommandLine.
 */
#include "extractor/core/command_line.h"

#include "command_line/option_table.h"
#include "platform/text.h"
#include "platform/walk_choices.h"

namespace extractor {
namespace {

using Row = command_line::OptionRow<CommandLine>;
using command_line::Option;

Option Switch(std::string_view name, std::string_view help) { return {name, {}, help}; }
Option Folder() {
  // Marked required and an operand, so FOLDER may come either as this option's value or as the
  // argument after "--", and leaving it out is a bad command line.
  Option o{"--extract", "FOLDER", "the folder whose files are listed (or give FOLDER after --)"};
  o.required = true;
  o.operand = true;
  return o;
}
Option Exclude() {
  Option o{"--exclude", "MASK",
           "leave out files and folders named by the wildcard MASK (repeatable)"};
  o.repeatable = true;
  return o;
}
Option Depth() {
  Option o{"--max-depth", "N",
           "with --subfolders, list files down to level N (the folder's own: 1)"};
  // The value is checked by WholeNumberFromOne, so a depth of 0 or a non-number is refused as a
  // bad argument.
  o.check = command_line::WholeNumberFromOne;
  return o;
}
Option Progress(std::string_view name, std::string_view help) {
  Option o{name, {}, help};
  // Both progress switches share exclusiveGroup 1, which marks them as alternatives of a single
  // choice.
  o.exclusiveGroup = 1;
  return o;
}
// The walk's own options, alike in both programs: their names and help from the walk.
Option WalkChoice(std::size_t row) {
  // Rows 0, 1 and 2 of WalkChoiceHelp must line up with the oneFileSystem, gitignore and follow
  // setters in kOptions. Reordering either side would attach a setter to the wrong name.
  const platform::OptionHelp& help = platform::WalkChoiceHelp()[row];
  Option o{help.name, {}, help.text};
  o.shortName = help.shortName;
  return o;
}
Option Help() {
  Option o{"--help", {}, "show this text"};
  o.shortName = "-h";
  return o;
}

// One row per option: parsing, the choice of mode and the usage all read this table.
const Row kOptions[] = {
    {Folder(), [](CommandLine& l, std::string_view v) { l.folder = v; }},
    {{"--output", "FILE", "the list's file, created before the listing starts (default: -)"},
     [](CommandLine& l, std::string_view v) { l.output = std::string(v); }},
    {Switch("--full-path", "a line holds the file's full path, not its name alone (全路径)"),
     [](CommandLine& l, std::string_view) { l.options.fullPath = true; }},
    {Switch("--subfolders", "also list the files of every subfolder, depth first (子目录)"),
     [](CommandLine& l, std::string_view) { l.options.subfolders = true; }},
    {Switch("--extension", "names keep their extensions (扩展名)"),
     [](CommandLine& l, std::string_view) { l.options.extension = true; }},
    {Switch("--hidden", "include hidden entries and enter hidden folders (隐藏文件)"),
     [](CommandLine& l, std::string_view) { l.options.hidden = true; }},
    {Exclude(), [](CommandLine& l, std::string_view v) { l.rules.exclude.emplace_back(v); }},
    {Depth(),
     [](CommandLine& l, std::string_view v) { l.rules.maxDepth = command_line::Count(v); }},
    {WalkChoice(0), [](CommandLine& l, std::string_view) { l.walk.oneFileSystem = true; }},
    {WalkChoice(1), [](CommandLine& l, std::string_view) { l.walk.gitignore = true; }},
    {WalkChoice(2), [](CommandLine& l, std::string_view) { l.walk.follow = true; }},
    {Switch("--csv",
            "write CSV records (name,path,size,modified,path_bytes) in place of the lines"),
     [](CommandLine& l, std::string_view) { l.csv = true; }},
    {Switch("--csv-raw",
            "with --csv, no \"'\" before fields a spreadsheet would take for formulas"),
     [](CommandLine& l, std::string_view) { l.csvRaw = true; }},
    {Switch("--csv-bom", "with --csv, start with a UTF-8 byte-order mark (for spreadsheets)"),
     [](CommandLine& l, std::string_view) { l.csvBom = true; }},
    {Switch("--summary", "end with a summary line on standard error, even when it is no terminal"),
     [](CommandLine& l, std::string_view) { l.summary = true; }},
    {Progress("--progress", "show a progress line on standard error, even when it is no terminal"),
     [](CommandLine& l, std::string_view) { l.progress = true; }},
    {Progress("--no-progress", "show no progress line, even on a terminal"),
     [](CommandLine& l, std::string_view) { l.progress = false; }},
    {Help(), [](CommandLine& l, std::string_view) { l.help = true; }},
    {Switch("--version", "show the program's name and version"),
     [](CommandLine& l, std::string_view) { l.version = true; }},
};

}  // namespace

// The decision is made by the shared command-line helper, so this program and any other that uses
// it pick their mode the same way.
bool IsCommandLine(std::span<const std::string_view> args) {
  return command_line::IsCommandLineMode(args);
}

std::optional<CommandLine> ParseCommandLine(std::span<const std::string_view> args,
                                            std::string& error) {
  CommandLine line;
  // The table checks each option on its own. The dependency of --csv-raw and --csv-bom on --csv is
  // checked here, after all of them are set.
  if (!command_line::ParseInto<CommandLine>(kOptions, args, line, error)) return std::nullopt;
  if ((line.csvRaw || line.csvBom) && !line.csv) {
    // When both CSV options are given without --csv, only --csv-raw is named, since a single line
    // is reported.
    error = line.csvRaw ? "--csv-raw needs --csv" : "--csv-bom needs --csv";
    return std::nullopt;
  }
  return line;
}

std::string Usage(std::string_view program) {
  const std::string p(program);
  std::string synopsis;
  // The synopsis follows the table's order. Required options appear bare and the rest in brackets,
  // and --help and --version are left to the third synopsis line. Example: the first rows give "
  // --extract FOLDER [--output FILE] [--full-path]".
  for (const auto& row : kOptions) {
    const Option& o = row.option;
    if (o.name == "--help" || o.name == "--version") continue;
    const std::string word = o.valueName.empty()
                                 ? std::string(o.name)
                                 : std::string(o.name) + " " + std::string(o.valueName);
    synopsis += o.required ? " " + word : " [" + word + "]";
  }
  // The text is indented to line up under "Usage: " for the second and third forms. The option
  // lines are laid out by OptionLines with 20 as its width argument.
  return "Usage: " + p + synopsis + "\n       " + p + " [options] -- FOLDER\n       " + p +
         " --help | --version\n"
         "\n"
         "Writes the names of the files in FOLDER to FILE (or to standard output), one per\n"
         "line, followed by a summary line with their number: the list the dialog's Extract\n"
         "command writes for FOLDER with the matching boxes checked. Lines end in CR LF. FOLDER\n"
         "may end in a separator or not. A FILE of \"-\" is standard output. With no argument\n"
         "that starts with \"--\" the dialog opens, and arguments with one dash (-platform,\n"
         "-style, ...) go to Qt.\n\nOptions:\n" +
         command_line::OptionLines(command_line::OptionsOf<CommandLine>(kOptions), 20) +
         "\nExit status: 0 list written; 1 FILE could not be created or written, or folders\n"
         "below could not be listed (the list is written without them); 2 bad arguments or a\n"
         "FOLDER that is not a folder.\n";
}

int CommandLineMain(std::span<const std::string_view> args, std::string_view program,
                    std::ostream& out, std::ostream& err, int outFd) {
  // The name is made readable once, so every message and the usage show it the same way.
  const std::string name = platform::DisplayText(program);
  std::string error;
  const auto line = ParseCommandLine(args, error);
  if (!line) {
    // A parse failure prints its reason and then the whole usage on err. It exits with 2, the
    // status for bad arguments.
    err << name << ": " << error << "\n" << Usage(name);
    return 2;
  }
  if (line->help || line->version) {
    // --help wins when both are given. PROJECT_VERSION_TEXT must be a string literal, because it
    // is joined to " " and "\n" by literal concatenation.
    out << (line->help ? Usage(name) : name + " " PROJECT_VERSION_TEXT "\n") << std::flush;
    // The status comes from out's state after the flush, so a closed or failing standard output
    // gives 1 even though nothing else went wrong.
    return out ? 0 : 1;
  }
  // ErrorStreamOf(2, outFd) describes descriptor 2 as the error stream, whose terminal and
  // progress settings RunCommandLine uses for the summary and the progress line.
  return RunCommandLine(*line, name, err, command_line::ErrorStreamOf(2, outFd), outFd);
}

}  // namespace extractor
