#pragma once
// The walk's own options, alike in both programs: `--one-file-system` (`-x`), `--gitignore`,
// `--follow`. Parsed here once, row by row, so each program's option table takes the rows.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct WalkChoices {
  bool oneFileSystem = false;  // a folder on another file system than the root's is shown, not
                               // entered
  bool gitignore = false;      // entries git would ignore are left out
  bool follow = false;         // links to folders are entered; a loop ends at a folder already
                               // on the way down
};

struct OptionHelp {
  const char* name;
  const char* shortName;  // "" for none
  const char* text;
};

/// The help rows of the walk's options, for the usage text.
const std::vector<OptionHelp>& WalkChoiceHelp();

enum class OptionTake : unsigned char {
  NotOurs,  // not one of these options: the caller's table goes on
  Taken,
  Bad,  // `problem` holds the one-line reason, without the program's name
};

/// Takes `arg` when it is one of the walk's options. `given` holds the names taken so far (an
/// option given twice is bad, as its short and long names together are).
OptionTake TakeWalkChoice(std::string_view arg, WalkChoices& choices,
                          std::vector<std::string>& given, std::string& problem);

}  // namespace platform
