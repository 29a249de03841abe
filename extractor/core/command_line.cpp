#include "extractor/core/command_line.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "extractor/core/output_error.h"
#include "extractor/core/run_report.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

namespace extractor {
namespace {

struct OptionRow {
  std::string_view name;
  std::string_view valueName;  // empty: a switch; a value is required and never empty
  std::string_view help;
  void (*apply)(CommandLine& line, std::string_view value);
  std::string_view shortName{};  // another spelling of the same option
  bool optional = false;         // a value option that may be left out
  bool repeatable = false;       // may be given more than once
  // What is wrong with the value, or nullptr when it is good.
  const char* (*check)(std::string_view value) = nullptr;
};

// A level count: decimal digits, at least 1.
const char* DepthProblem(std::string_view value) {
  if (value.empty() || value.size() > 9 ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      std::stoul(std::string(value)) == 0) {
    return "a whole number from 1 on";
  }
  return nullptr;
}

// One row per option: parsing, the choice of mode and the usage all read this table.
constexpr OptionRow kOptions[] = {
    {"--extract", "FOLDER", "the folder whose files are listed",
     [](CommandLine& l, std::string_view v) { l.folder = v; }},
    {"--output", "FILE", "the list's file, created before the listing starts",
     [](CommandLine& l, std::string_view v) { l.output = v; }},
    {"--full-path", "", "a line holds the file's full path, not its name alone (全路径)",
     [](CommandLine& l, std::string_view) { l.options.fullPath = true; }},
    {"--subfolders", "", "also list the files of every subfolder, depth first (子目录)",
     [](CommandLine& l, std::string_view) { l.options.subfolders = true; }},
    {"--extension", "", "names keep their extensions (扩展名)",
     [](CommandLine& l, std::string_view) { l.options.extension = true; }},
    {"--hidden", "", "include hidden entries and enter hidden folders (隐藏文件)",
     [](CommandLine& l, std::string_view) { l.options.hidden = true; }},
    {"--exclude",
     "MASK",
     "leave out files and folders named by the wildcard MASK (repeatable)",
     [](CommandLine& l, std::string_view v) { l.rules.exclude.emplace_back(v); },
     {},
     true,
     true},
    {"--max-depth",
     "N",
     "with --subfolders, list files down to level N (the folder's own: 1)",
     [](CommandLine& l, std::string_view v) { l.rules.maxDepth = std::stoul(std::string(v)); },
     {},
     true,
     false,
     DepthProblem},
    {"--csv", "", "write CSV records (name,path,size,modified,path_bytes) in place of the lines",
     [](CommandLine& l, std::string_view) { l.csv = true; }},
    {"--csv-raw", "", "with --csv, no \"'\" before fields a spreadsheet would take for formulas",
     [](CommandLine& l, std::string_view) { l.csvRaw = true; }},
    {"--csv-bom", "", "with --csv, start with a UTF-8 byte-order mark (for spreadsheets)",
     [](CommandLine& l, std::string_view) { l.csvBom = true; }},
    {"--summary", "", "end with a summary line on standard error, even when it is no terminal",
     [](CommandLine& l, std::string_view) { l.summary = true; }},
    {"--progress", "", "show a progress line on standard error, even when it is no terminal",
     [](CommandLine& l, std::string_view) { l.progress = true; }},
    {"--no-progress", "", "show no progress line, even on a terminal",
     [](CommandLine& l, std::string_view) { l.progress = false; }},
    {"--help", "", "show this text", [](CommandLine& l, std::string_view) { l.help = true; }, "-h"},
    {"--version", "", "show the program's name and version",
     [](CommandLine& l, std::string_view) { l.version = true; }},
};

// The row named by `arg` ("--name", "--name=value" or a short name); `inlineValue` receives the
// value.
const OptionRow* FindRow(std::string_view arg, std::optional<std::string_view>& inlineValue) {
  const std::size_t eq = arg.find('=');
  const std::string_view name = arg.substr(0, eq);
  inlineValue.reset();
  if (eq != std::string_view::npos) inlineValue = arg.substr(eq + 1);
  for (const auto& row : kOptions) {
    if (row.name == name || (!row.shortName.empty() && row.shortName == arg)) return &row;
  }
  return nullptr;
}

}  // namespace

bool IsCommandLine(std::span<const std::string_view> args) {
  // Qt's own options have one dash ("-platform", "-style"); every "--" word is ours or a mistake.
  return std::any_of(args.begin(), args.end(),
                     [](std::string_view arg) { return arg.starts_with("--") || arg == "-h"; });
}

std::optional<CommandLine> ParseCommandLine(std::span<const std::string_view> args,
                                            std::string& error) {
  CommandLine line;
  std::vector<const OptionRow*> given;
  error.clear();
  for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
    std::optional<std::string_view> value;
    const OptionRow* row = FindRow(args[i], value);
    if (!row) {
      error = "unknown argument: " + platform::DisplayText(args[i]);
    } else if (!row->repeatable && std::find(given.begin(), given.end(), row) != given.end()) {
      error = std::string(row->name) + " given twice";
    } else if (row->valueName.empty() && value) {
      error = std::string(row->name) + " takes no value";
    } else if (!row->valueName.empty() && !value && i + 1 == args.size()) {
      error = std::string(row->name) + " needs " + std::string(row->valueName);
    } else {
      if (!row->valueName.empty() && !value) value = args[++i];
      if (!row->valueName.empty() && value->empty()) {
        error = std::string(row->name) + " needs " + std::string(row->valueName) + ", not \"\"";
      } else if (const char* wrong = row->check && value ? row->check(*value) : nullptr) {
        error = std::string(row->name) + " needs " + wrong + ", not \"" +
                platform::DisplayText(*value) + "\"";
      }
      given.push_back(row);
      if (error.empty()) row->apply(line, value.value_or(""));
    }
  }
  for (const auto& row : kOptions) {
    if (error.empty() && !line.help && !line.version && !row.valueName.empty() && !row.optional &&
        std::find(given.begin(), given.end(), &row) == given.end()) {
      error = std::string(row.name) + " " + std::string(row.valueName) + " is missing";
    }
  }
  if (error.empty() && std::count_if(given.begin(), given.end(), [](const OptionRow* row) {
                         return row->name == "--progress" || row->name == "--no-progress";
                       }) > 1) {
    error = "--progress and --no-progress exclude each other";
  }
  if (error.empty() && (line.csvRaw || line.csvBom) && !line.csv) {
    error = line.csvRaw ? "--csv-raw needs --csv" : "--csv-bom needs --csv";
  }
  if (!error.empty()) return std::nullopt;
  return line;
}

std::string Usage(std::string_view program) {
  const std::string p(program);
  std::string synopsis, options;
  for (const auto& row : kOptions) {
    if (row.name == "--help" || row.name == "--version") continue;
    const std::string word = row.valueName.empty()
                                 ? std::string(row.name)
                                 : std::string(row.name) + " " + std::string(row.valueName);
    synopsis += row.valueName.empty() || row.optional ? " [" + word + "]" : " " + word;
  }
  for (const auto& row : kOptions) {
    std::string left = "  " + std::string(row.name);
    if (!row.shortName.empty()) left += ", " + std::string(row.shortName);
    if (!row.valueName.empty()) left += " " + std::string(row.valueName);
    left.resize(std::max<std::size_t>(left.size() + 1, 20), ' ');
    options += left + std::string(row.help) + "\n";
  }
  return "Usage: " + p + synopsis + "\n       " + p +
         " --help | --version\n"
         "\n"
         "Writes the names of the files in FOLDER to FILE, one per line, followed by a summary\n"
         "line with their number: the list the dialog's Extract command writes for FOLDER with\n"
         "the matching boxes checked. Lines end in CR LF. FOLDER may end in a separator or not.\n"
         "With no argument that starts with \"--\" the dialog opens, and arguments with one\n"
         "dash (-platform, -style, ...) go to Qt.\n\nOptions:\n" +
         options +
         "\nExit status: 0 list written, 1 FILE could not be created or written, 2 bad "
         "arguments.\n";
}

int CommandLineMain(std::span<const std::string_view> args, std::string_view program,
                    std::ostream& out, std::ostream& err) {
  std::string error;
  const auto line = ParseCommandLine(args, error);
  if (!line) {
    err << program << ": " << error << "\n" << Usage(program);
    return 2;
  }
  if (line->help) {
    out << Usage(program);
    return 0;
  }
  if (line->version) {
    out << program << " " PROJECT_VERSION_TEXT "\n";
    return 0;
  }
  const bool terminal = platform::IsTerminal(2);
  return RunCommandLine(*line, program, err,
                        {2, terminal, terminal ? platform::TerminalColumns(2) : 0});
}

}  // namespace extractor
