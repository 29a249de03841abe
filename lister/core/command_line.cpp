/*
 * Turns command-line words into a CommandLine through the kOptions table, writes the usage text
 * from that same table, and drives the whole mode. Each word is matched to a row by FindRow, then
 * checked in turn for repetition, for a value present or absent, for emptiness and against the
 * row's own check, and finally applied through the row's function pointer. After the loop, the
 * parse checks options that exclude each other, the required root and outputs naming one file.
 * CommandLineMain parses, answers help or version, then runs with messages gathered in memory and
 * written to standard error once the run returns.
 */
#include "lister/core/command_line.h"

#include <algorithm>
#include <sstream>

#include "platform/error.h"
#include "platform/file_writer.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace lister {
namespace {

// One option's spellings, its usage text, how it changes the CommandLine and what value it
// accepts; the defaulted members let most rows give only their first four or five fields.
struct OptionRow {
  std::string_view name;
  std::string_view valueName;  // empty: a switch without a value
  std::string_view help;
  void (*apply)(CommandLine& command, std::string_view value);
  bool needsText = false;        // the value names a folder or a file, so it may not be empty
  std::string_view shortName{};  // another spelling of the same option
  bool repeatable = false;       // may be given more than once
  // What is wrong with the value, or nullptr when it is good.
  const char* (*check)(std::string_view value) = nullptr;
};

// A level count: decimal digits, at least 1.
const char* DepthProblem(std::string_view value) {
  // More than nine digits is refused before conversion, so std::stoul never sees a number above
  // 999999999, which fits in an unsigned long.
  if (value.empty() || value.size() > 9 ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return "a whole number from 1 on";
  }
  // Leading zeros pass the digit test, so "007" gives 7, while "000" is refused here as zero.
  return std::stoul(std::string(value)) == 0 ? "a whole number from 1 on" : nullptr;
}

// To add an output: a field of CommandLine, a row here, and its step in RunCommandLine.
constexpr OptionRow kOptions[] = {
    {"--print", "ROOT", "walk folder ROOT (required)",
     [](CommandLine& c, std::string_view v) { c.root = v; }, true},
    {"--mask", "M", "list only files matching the wildcard M (default *.*)",
     [](CommandLine& c, std::string_view v) { c.options.mask = v; }},
    {"--hide-files", "", "no file lines (\"不显示文件\")",
     [](CommandLine& c, std::string_view) { c.options.hideFiles = true; }},
    {"--spaces", "", "spaces for folder lines (\"目录线用空格\")",
     [](CommandLine& c, std::string_view) { c.options.spacesForFolderLines = true; }},
    {"--size", "", "show file sizes (\"文件大小\")",
     [](CommandLine& c, std::string_view) { c.options.showSize = true; }},
    {"--vertical", "G", "vertical glyph (default |)",
     [](CommandLine& c, std::string_view v) { c.options.vertical = v; }},
    {"--branch", "G", "branch glyph (default \u251C)",
     [](CommandLine& c, std::string_view v) { c.options.branch = v; }},
    {"--horizontal", "G", "horizontal glyph (default \u2500)",
     [](CommandLine& c, std::string_view v) { c.options.horizontal = v; }},
    {"--space", "G", "space glyph (default one space)",
     [](CommandLine& c, std::string_view v) { c.options.space = v; }},
    {"--output", "FILE", "write the text tree to FILE instead of standard output",
     [](CommandLine& c, std::string_view v) { c.output = std::string(v); }, true},
    {"--xml", "FILE", "also write the tree document to FILE",
     [](CommandLine& c, std::string_view v) { c.xml = std::string(v); }, true},
    {"--html", "FILE", "also write the rendered tree as one self-contained HTML page to FILE",
     [](CommandLine& c, std::string_view v) { c.html = std::string(v); }, true},
    {"--json", "FILE", "also write the tree as one JSON document to FILE",
     [](CommandLine& c, std::string_view v) { c.json = std::string(v); }, true},
    {"--exclude",
     "MASK",
     "leave out files and folders named by the wildcard MASK (repeatable)",
     [](CommandLine& c, std::string_view v) { c.rules.exclude.emplace_back(v); },
     false,
     {},
     true},
    {"--max-depth",
     "N",
     "enter folders down to level N only (the root's entries are level 1)",
     [](CommandLine& c, std::string_view v) { c.rules.maxDepth = std::stoul(std::string(v)); },
     false,
     {},
     false,
     DepthProblem},
    {"--keep-going", "", "skip a folder that cannot be entered, name it, and go on",
     [](CommandLine& c, std::string_view) { c.keepGoing = true; }},
    {"--summary", "", "end with a summary line on standard error, even when it is no terminal",
     [](CommandLine& c, std::string_view) { c.summary = true; }},
    {"--progress", "", "show a progress line on standard error, even when it is no terminal",
     [](CommandLine& c, std::string_view) { c.progress = true; }},
    {"--no-progress", "", "show no progress line, even on a terminal",
     [](CommandLine& c, std::string_view) { c.progress = false; }},
    {"--help", "", "show this text", [](CommandLine& c, std::string_view) { c.help = true; }, false,
     "-h"},
    {"--version", "", "show the program's name and version",
     [](CommandLine& c, std::string_view) { c.version = true; }},
};

// The row named by `arg` ("--name", "--name=value" or a short name); `inlineValue` receives the
// value.
const OptionRow* FindRow(std::string_view arg, std::optional<std::string_view>& inlineValue) {
  // Only the part before the first '=' is compared with long names, so "--mask=*.txt" finds --mask
  // with "*.txt" as its value; a short name must equal the whole word, so "-h=x" finds no row.
  const std::size_t eq = arg.find('=');
  const std::string_view name = arg.substr(0, eq);
  // Cleared first so the result depends only on this word, whatever the caller passed in.
  inlineValue.reset();
  // The value after '=' may be empty: "--xml=" yields "", which the parser then refuses for rows
  // that need text.
  if (eq != std::string_view::npos) inlineValue = arg.substr(eq + 1);
  for (const auto& row : kOptions) {
    if (row.name == name || (!row.shortName.empty() && row.shortName == arg)) return &row;
  }
  return nullptr;
}

// Messages and the usage text; when the stream itself fails, there is nowhere left to say so.
void WriteIgnoringFailure(int fd, const std::string& text) {
  try {
    platform::WriteToStream(fd, text, "standard stream");
  } catch (const platform::SystemError&) {
  }
}

}  // namespace

// A single "--" word anywhere selects this mode: "-style fusion --mask *" goes to the parser,
// which then stops on "-style" as an unknown argument.
bool IsCommandLineMode(const std::vector<std::string_view>& args) {
  // Qt's own options have one dash ("-platform", "-style"); every "--" word is ours or a mistake.
  return std::any_of(args.begin(), args.end(),
                     [](std::string_view arg) { return arg.starts_with("--") || arg == "-h"; });
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string_view>& args,
                                            std::string& problem) {
  CommandLine command;
  // Every matched row in the order given, used to find repeats and the progress pair.
  std::vector<const OptionRow*> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::optional<std::string_view> value;
    const OptionRow* row = FindRow(args[i], value);
    if (!row) {
      problem = "unknown argument: " + platform::DisplayText(args[i]);
      return std::nullopt;
    }
    // Repeatable rows such as --exclude skip this test; for any other row, a second occurrence
    // stops the parse before its value is read.
    if (!row->repeatable && std::find(given.begin(), given.end(), row) != given.end()) {
      problem = std::string(row->name) + " given twice";
      return std::nullopt;
    }
    given.push_back(row);
    // A switch written with '=' counts as having a value even when nothing follows it, so
    // "--size=" is refused.
    if (row->valueName.empty() && value) {
      problem = std::string(row->name) + " takes no value";
      return std::nullopt;
    }
    if (!row->valueName.empty() && !value) {
      // A value-taking option as the last word has nothing left to take.
      if (i + 1 == args.size()) {
        problem = std::string(row->name) + " needs " + std::string(row->valueName);
        return std::nullopt;
      }
      // The next word is taken whatever it looks like, so "--mask --size" sets the mask to
      // "--size" and shows no sizes.
      value = args[++i];
    }
    // Only rows with a value name set needsText in the table, and by this point each such row has
    // a value.
    if (row->needsText && value->empty()) {
      problem = std::string(row->name) + " needs " + std::string(row->valueName) + ", not \"\"";
      return std::nullopt;
    }
    // The check runs before apply, so the --max-depth row's std::stoul only ever sees one to nine
    // digits.
    if (row->check && value) {
      if (const char* wrong = row->check(*value)) {
        problem = std::string(row->name) + " needs " + wrong + ", not \"" +
                  platform::DisplayText(*value) + "\"";
        return std::nullopt;
      }
    }
    // Switch rows receive an empty value, which they ignore.
    row->apply(command, value.value_or(""));
  }
  // --progress and --no-progress are two rows, so the repeat test cannot catch the pair; counting
  // both names here can, e.g. "--progress --no-progress" counts 2.
  if (std::count_if(given.begin(), given.end(), [](const OptionRow* row) {
        return row->name == "--progress" || row->name == "--no-progress";
      }) > 1) {
    problem = "--progress and --no-progress exclude each other";
    return std::nullopt;
  }
  // --help and --version need no root, so "--help" alone parses, while "--mask *" alone stops
  // here.
  if (!command.help && !command.version && command.root.empty()) {
    problem = "--print ROOT is required";
    return std::nullopt;
  }
  // Two outputs into one file would leave only the one written last.
  const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
      {"--output", &command.output},
      {"--xml", &command.xml},
      {"--html", &command.html},
      {"--json", &command.json}};
  // Each of the six unordered pairs is compared once, since j starts after i; outputs not given
  // are skipped, so standard output never takes part in this test.
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
      const auto &a = *outputs[i].second, &b = *outputs[j].second;
      if (a && b && platform::SameFile(*a, *b)) {
        problem = std::string(outputs[i].first) + " and " + outputs[j].first +
                  " name the same file: " + platform::DisplayText(*b);
        return std::nullopt;
      }
    }
  }
  return command;
}

std::string UsageText() {
  std::string text =
      "Usage: ramivue --print ROOT [options]\n"
      "Draws the folder tree of ROOT as the window does and writes it to standard output,\n"
      "every line ending in CR LF. With no argument that starts with \"--\" the window opens,\n"
      "and arguments with one dash (-platform, -style, ...) go to Qt.\n\nOptions:\n";
  for (const auto& row : kOptions) {
    std::string left = "  " + std::string(row.name);
    if (!row.shortName.empty()) left += ", " + std::string(row.shortName);
    if (!row.valueName.empty()) left += " " + std::string(row.valueName);
    // Pads the left column to 22 characters, keeping at least one space after a longer one: "
    // --max-depth N" (15 characters) gains 7 spaces.
    left.resize(std::max<std::size_t>(left.size() + 1, 22), ' ');
    text += left + std::string(row.help) + "\n";
  }
  text +=
      "\nExit status: 0 all listed; 1 the run was abandoned, a folder was skipped or an output\n"
      "could not be written (the message on standard error says which); 2 bad arguments.\n";
  return text;
}

// Returns 2 for a bad argument, 0 after help or version, and otherwise the run's own status.
int CommandLineMain(const std::vector<std::string_view>& args, int outFd, int errFd) {
  std::string problem;
  const auto command = ParseCommandLine(args, problem);
  if (!command) {
    // The problem line and the full usage reach standard error in one write.
    WriteIgnoringFailure(errFd, "ramivue: " + problem + "\n" + UsageText());
    return 2;
  }
  // Help is tested before version, so "--help --version" prints only the usage.
  if (command->help) {
    WriteIgnoringFailure(outFd, UsageText());
    return 0;
  }
  if (command->version) {
    WriteIgnoringFailure(outFd, "ramivue " PROJECT_VERSION_TEXT "\n");
    return 0;
  }
  // The run's messages collect here and reach errFd in one write after it returns, while the
  // progress line is drawn on errFd directly during the run.
  std::ostringstream errors;
  const bool terminal = platform::IsTerminal(errFd);
  // The width is asked for only on a terminal; otherwise it is 0, which the stream treats as
  // unknown.
  const int status = RunCommandLine(
      *command, outFd, errors, {errFd, terminal, terminal ? platform::TerminalColumns(errFd) : 0});
  WriteIgnoringFailure(errFd, errors.str());
  return status;
}

}  // namespace lister
