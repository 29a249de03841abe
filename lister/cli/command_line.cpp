#include "lister/cli/command_line.h"

#include <sstream>

#include "command_line/option_table.h"
#include "lister/core/default_glyphs.h"

namespace lister {
namespace {

using Row = command_line::OptionRow<CommandLine>;
using command_line::Option;

// The help of a glyph option, with the glyph it starts from.
std::string GlyphHelp(std::string_view what, std::string_view glyph) {
  return std::string(what) + " glyph (default " + std::string(glyph) + ")";
}
const std::string kVerticalHelp = GlyphHelp("vertical", kDefaultVerticalUtf8);
const std::string kBranchHelp = GlyphHelp("branch", kDefaultBranchUtf8);
const std::string kHorizontalHelp = GlyphHelp("horizontal", kDefaultHorizontalUtf8);

Option Switch(std::string_view name, std::string_view help) { return {name, {}, help}; }
Option Text(std::string_view name, std::string_view valueName, std::string_view help) {
  Option o{name, valueName, help};
  o.mayBeEmpty = true;
  return o;
}
Option File(std::string_view name, std::string_view help) { return {name, "FILE", help}; }
Option Progress(std::string_view name, std::string_view help) {
  Option o{name, {}, help};
  o.exclusiveGroup = 1;
  return o;
}
Option Root() {
  Option o{"--print", "ROOT", "walk folder ROOT (required; or give ROOT after --)"};
  o.required = true;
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
    {Help(), [](CommandLine& c, std::string_view) { c.help = true; }},
    {Switch("--version", "show the program's name and version"),
     [](CommandLine& c, std::string_view) { c.version = true; }},
};

constexpr std::string_view kProgram = "ramivue";

}  // namespace

bool IsCommandLineMode(const std::vector<std::string_view>& args) {
  return command_line::IsCommandLineMode(args);
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string_view>& args,
                                            std::string& problem) {
  CommandLine command;
  if (!command_line::ParseInto<CommandLine>(kOptions, args, command, problem)) return std::nullopt;
  return command;
}

std::string UsageText() {
  return "Usage: ramivue --print ROOT [options]\n"
         "       ramivue [options] -- ROOT\n"
         "Draws the folder tree of ROOT as the window does and writes it to standard output,\n"
         "every line ending in CR LF. With no argument that starts with \"--\" the window opens,\n"
         "and arguments with one dash (-platform, -style, ...) go to Qt. A FILE of \"-\" is\n"
         "standard output, which one output at most may take.\n\nOptions:\n" +
         command_line::OptionLines(command_line::OptionsOf<CommandLine>(kOptions), 22) +
         "\nExit status: 0 all listed; 1 the run was abandoned, a folder was skipped or an output\n"
         "could not be written (the message on standard error says which); 2 bad arguments, a\n"
         "ROOT that is not a folder, or two outputs on one file or stream.\n";
}

int CommandLineMain(const std::vector<std::string_view>& args, int outFd, int errFd) {
  std::string problem;
  const auto command = ParseCommandLine(args, problem);
  if (!command) {
    command_line::WriteText(errFd, command_line::Message(kProgram, problem) + UsageText());
    return 2;
  }
  if (command->help || command->version) {
    const std::string text = command->help ? UsageText() : "ramivue " PROJECT_VERSION_TEXT "\n";
    return command_line::WriteText(outFd, text) ? 0 : 1;
  }
  std::ostringstream errors;
  const int status =
      RunCommandLine(*command, outFd, errors, command_line::ErrorStreamOf(errFd, outFd));
  command_line::WriteText(errFd, errors.str());
  return status;
}

}  // namespace lister
