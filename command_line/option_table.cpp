/*
 * Parses command-line words against a table of Option rows. ParseOptions walks the words and names
 * each one through FindOption. It checks each value with ValueProblem and, once every word passes,
 * the whole set with SetProblem. The first problem found stops parsing, and the caller gets that
 * one line instead of a result. OptionLines renders the same table as usage text.
 * WholeNumberFromOne checks counts that Count then converts.
 */
#include "command_line/option_table.h"

#include <algorithm>
#include <limits>

#include "platform/text.h"

namespace command_line {
namespace {

// The row named by `arg` ("--name", "--name=value" or a short name); `inlineValue` receives the
// value.
const Option* FindOption(std::span<const Option> table, std::string_view arg,
                         std::optional<std::string_view>& inlineValue) {
  // The long name is the text before the first '='. "--out=a=b" gives name "--out" and value
  // "a=b". "--out=" gives an empty value that is still present.
  const std::size_t eq = arg.find('=');
  const std::string_view name = arg.substr(0, eq);
  inlineValue.reset();
  if (eq != std::string_view::npos) inlineValue = arg.substr(eq + 1);
  for (const auto& row : table) {
    // A short name is compared with the whole word, so "-h=x" matches no row.
    if (row.name == name || (!row.shortName.empty() && row.shortName == arg)) return &row;
  }
  return nullptr;
}

bool IsGiven(const std::vector<Given>& given, const Option* option) {
  return std::any_of(given.begin(), given.end(),
                     [&](const Given& g) { return g.option == option; });
}

// What is wrong with `value` for `option`, or "".
std::string ValueProblem(const Option& option, std::string_view value) {
  const std::string name(option.name), valueName(option.valueName);
  // An empty value is refused before the check runs, and the check is only called on non-empty
  // values.
  if (value.empty() && !option.mayBeEmpty) return name + " needs " + valueName + ", not \"\"";
  if (option.check && !value.empty()) {
    if (const char* wrong = option.check(value)) {
      return name + " needs " + wrong + ", not \"" + platform::DisplayText(value) + "\"";
    }
  }
  return "";
}

// What is wrong with the whole set given, or "".
std::string SetProblem(std::span<const Option> table, const std::vector<Given>& given) {
  for (const auto& a : table) {
    if (a.exclusiveGroup == 0 || !IsGiven(given, &a)) continue;
    // Only rows after `a` are searched, so each clashing pair is reported once, the earlier row
    // named first.
    for (const auto* b = &a + 1; b != table.data() + table.size(); ++b) {
      if (b->exclusiveGroup == a.exclusiveGroup && IsGiven(given, b)) {
        return std::string(a.name) + " and " + std::string(b->name) + " exclude each other";
      }
    }
  }
  // When --help or --version is given, no required option is demanded.
  const bool helpOrVersion = std::any_of(given.begin(), given.end(), [](const Given& g) {
    return g.option->name == "--help" || g.option->name == "--version";
  });
  for (const auto& row : table) {
    if (row.required && !helpOrVersion && !IsGiven(given, &row)) {
      return std::string(row.name) + " " + std::string(row.valueName) + " is required";
    }
  }
  return "";
}

}  // namespace

bool IsCommandLineMode(std::span<const std::string_view> args) {
  // Qt's own options have one dash ("-platform", "-style"); every "--" word is ours or a mistake.
  return std::any_of(args.begin(), args.end(),
                     [](std::string_view arg) { return arg.starts_with("--") || arg == "-h"; });
}

std::optional<std::vector<Given>> ParseOptions(std::span<const Option> table,
                                               std::span<const std::string_view> args,
                                               std::string& problem) {
  std::vector<Given> given;
  problem.clear();
  const Option* operand = nullptr;
  for (const auto& row : table) {
    // When several rows are marked operand, the last one wins.
    if (row.operand) operand = &row;
  }
  bool optionsEnded = false, operandTaken = false;
  for (std::size_t i = 0; i < args.size() && problem.empty(); ++i) {
    std::optional<std::string_view> value;
    const Option* row = nullptr;
    if (optionsEnded) {
      // The one operand is the option's value; a second one is not ours.
      if (!operand || operandTaken) {
        problem = "unknown argument: " + platform::DisplayText(args[i]);
        break;
      }
      operandTaken = true;
      row = operand;
      value = args[i];
    } else if (args[i] == "--") {
      optionsEnded = true;
      continue;
    } else {
      row = FindOption(table, args[i], value);
    }
    if (!row) {
      problem = "unknown argument: " + platform::DisplayText(args[i]);
    } else if (!row->repeatable && IsGiven(given, row)) {
      problem = std::string(row->name) + " given twice";
    } else if (row->valueName.empty() && value) {
      problem = std::string(row->name) + " takes no value";
    } else if (!row->valueName.empty() &&
               args.size() - i - 1 < static_cast<std::size_t>(row->valueCount) - (value ? 1 : 0)) {
      problem = std::string(row->name) + " needs " + std::string(row->valueName);
    } else if (row->valueName.empty()) {
      given.push_back({row, ""});
    } else {
      for (int k = 0; k < row->valueCount && problem.empty(); ++k) {
        // The first value is the inline one when given, else the next word; every later value
        // takes the next word and advances i.
        if (k > 0 || !value) value = args[++i];
        problem = ValueProblem(*row, *value);
        given.push_back({row, *value});
      }
    }
  }
  // Set rules run only when every single word passed.
  if (problem.empty()) problem = SetProblem(table, given);
  if (!problem.empty()) return std::nullopt;
  return given;
}

std::string OptionLines(std::span<const Option> table, std::size_t column) {
  std::string text;
  for (const auto& row : table) {
    std::string left = "  " + std::string(row.name);
    if (!row.shortName.empty()) left += ", " + std::string(row.shortName);
    if (!row.valueName.empty()) left += " " + std::string(row.valueName);
    // Pads to `column` but always leaves at least one space, so a left part longer than the column
    // still stays apart from the help.
    left.resize(std::max(left.size() + 1, column), ' ');
    text += left + std::string(row.help) + "\n";
  }
  return text;
}

const char* WholeNumberFromOne(std::string_view value) {
  const bool digits = !value.empty() && std::all_of(value.begin(), value.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
  // Refuses empty, non-digit and all-zero text: "000" fails, "007" passes.
  if (!digits || value.find_first_not_of('0') == std::string_view::npos) {
    return "a whole number from 1 on";
  }
  return nullptr;
}

std::size_t Count(std::string_view value) {
  constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
  std::size_t n = 0;
  for (const char c : value) {
    const auto digit = static_cast<std::size_t>(c - '0');
    // This test is true exactly when n*10+digit would exceed the maximum, so a 30-digit count
    // gives the largest size_t instead of wrapping. Digits are assumed, as WholeNumberFromOne
    // accepted.
    if (n > (kMost - digit) / 10) return kMost;
    n = n * 10 + digit;
  }
  return n;
}

}  // namespace command_line
