#pragma once
// Which entries a run leaves out and how deep it goes: the command line's --exclude and
// --max-depth. The defaults leave the run as the window makes it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace lister {

/// What a run does with a folder it cannot enter.
enum class UnreadableFolder {
  Stop,  // abandon the run (no further line, no document)
  Skip,  // keep its line, give it an empty node, go on
};

struct ListingRules {
  /// Masks (the file mask's wildcards, on the name alone, case-insensitive): a file whose name
  /// matches one is not listed; a folder gets no line, no node and is not entered.
  std::vector<std::string> exclude;
  /// The deepest level listed, the root's entries being level 1: a folder at this level is
  /// drawn but not entered, as a link to a folder is. 0: no limit.
  std::size_t maxDepth = 0;

  /// Whether the rules leave anything out or stop anywhere: runs without them ask nothing.
  bool Active() const { return !exclude.empty() || maxDepth != 0; }

  bool Excludes(std::string_view name) const {
    for (const auto& mask : exclude) {
      if (platform::MatchesMask(mask, name)) return true;
    }
    return false;
  }
  /// Whether a folder at `level` (the root's subfolders are level 1) is entered.
  bool Enters(std::size_t level) const { return maxDepth == 0 || level < maxDepth; }
};

}  // namespace lister
