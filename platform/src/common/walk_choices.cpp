/*
 * Parses the walk's command-line switches and lists their help. One table pairs each switch's help
 * with the WalkChoices flag it sets, so help and parsing stay in step.
 */
#include "platform/walk_choices.h"

#include <algorithm>

namespace platform {
namespace {

struct Row {
  OptionHelp help;
  // A pointer to member lets the single loop in TakeWalkChoice set whichever flag a row names.
  bool WalkChoices::*flag;
};

const Row kRows[] = {
    {{"--one-file-system", "-x",
      "show a folder on another file system than ROOT's without entering it"},
     &WalkChoices::oneFileSystem},
    {{"--gitignore", "", "leave out what git would ignore (.gitignore, .git/info/exclude)"},
     &WalkChoices::gitignore},
    {{"--follow", "", "enter links to folders; a folder already on the way down is not entered"},
     &WalkChoices::follow},
};

}  // namespace

const std::vector<OptionHelp>& WalkChoiceHelp() {
  static const std::vector<OptionHelp> help = [] {
    std::vector<OptionHelp> rows;
    for (const Row& row : kRows) rows.push_back(row.help);
    return rows;
  }();
  return help;
}

OptionTake TakeWalkChoice(std::string_view arg, WalkChoices& choices,
                          std::vector<std::string>& given, std::string& problem) {
  const std::string_view name = arg.substr(0, arg.find('='));
  for (const Row& row : kRows) {
    // The long name is compared with the part before any "=", the short name with the whole
    // argument.
    if (name != row.help.name && arg != row.help.shortName) continue;
    if (name.size() != arg.size()) {
      problem = std::string(row.help.name) + " takes no value";
      return OptionTake::Bad;
    }
    // Repeats are tracked by long name, so "-x" followed by "--one-file-system" is reported as
    // given twice.
    if (std::find(given.begin(), given.end(), row.help.name) != given.end()) {
      problem = std::string(row.help.name) + " given twice";
      return OptionTake::Bad;
    }
    given.emplace_back(row.help.name);
    choices.*row.flag = true;
    return OptionTake::Taken;
  }
  // An argument matching no row is left for other option parsers.
  return OptionTake::NotOurs;
}

}  // namespace platform
