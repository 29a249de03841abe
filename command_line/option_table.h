#pragma once
// A command line's options as a table: parsing, the choice of mode and the usage all read it,
// so another option is one row. Each rule of the arguments has one message, the same in every
// program that uses the table.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

struct Option {
  std::string_view name;       // "--print"
  std::string_view valueName;  // empty: a switch without a value
  std::string_view help;
  std::string_view shortName{};  // another spelling of the same option ("-h")
  bool repeatable = false;       // may be given more than once
  bool mayBeEmpty = false;       // the value may be ""; otherwise "" is refused
  bool required = false;         // must be given (unless --help or --version is)
  bool operand = false;          // may be given instead as the one argument after "--"
  int exclusiveGroup = 0;        // options of one group other than 0 exclude each other
  // Values it takes (`valueName` names them all, "A B"); each is a Given of its own, in order.
  int valueCount = 1;
  // What is wrong with a non-empty value ("a whole number from 1 on"), or nullptr when good.
  const char* (*check)(std::string_view value) = nullptr;
};

/// One option as given, with its value ("" for a switch).
struct Given {
  const Option* option;
  std::string_view value;
};

/// True when `args` (without the program name) ask for the command-line mode: one of them starts
/// with "--" or is "-h". Anything else (Qt's single-dash options and their values) is left to
/// the window, so a mistyped long option ends in the usage rather than in a window.
bool IsCommandLineMode(std::span<const std::string_view> args);

/// Parses `args` (without the program name) by `table`: "--name value", "--name=value", a short
/// spelling; after "--" every argument is an operand, and the one allowed is the value of the
/// option marked `operand`. Returns the options in the order given, or nothing with `problem`
/// set to one line: an unknown argument, an option given twice, a switch given a value, a value
/// missing or empty, a value its check refuses, two options of one exclusive group, a required
/// option missing.
std::optional<std::vector<Given>> ParseOptions(std::span<const Option> table,
                                               std::span<const std::string_view> args,
                                               std::string& problem);

/// The options' lines of a usage text: "  --name, -s VALUE" padded to `column`, then the help.
std::string OptionLines(std::span<const Option> table, std::size_t column);

/// A check: decimal digits making a number of at least 1 (any size: see Count).
const char* WholeNumberFromOne(std::string_view value);

/// The number WholeNumberFromOne accepted, the largest std::size_t when it is larger than that
/// (a level count that large is never reached, so it means no limit).
std::size_t Count(std::string_view value);

/// Rows of a program's table: the option and how it sets the program's command line `T`.
template <class T>
struct OptionRow {
  Option option;
  void (*apply)(T& command, std::string_view value);
};

/// ParseOptions over `rows`, each given option applied to `command` in order.
template <class T>
bool ParseInto(std::span<const OptionRow<T>> rows, std::span<const std::string_view> args,
               T& command, std::string& problem) {
  std::vector<Option> table;
  for (const auto& row : rows) table.push_back(row.option);
  const auto given = ParseOptions(table, args, problem);
  if (!given) return false;
  for (const Given& g : *given) {
    rows[static_cast<std::size_t>(g.option - table.data())].apply(command, g.value);
  }
  return true;
}

template <class T>
std::vector<Option> OptionsOf(std::span<const OptionRow<T>> rows) {
  std::vector<Option> table;
  for (const auto& row : rows) table.push_back(row.option);
  return table;
}

}  // namespace command_line
