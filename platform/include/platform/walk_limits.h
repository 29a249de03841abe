#pragma once
// The names a walk leaves out and how deep it goes (the programs' --exclude and --max-depth),
// applied on top of a program's own answer for an entry. The defaults change nothing.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder.h"
#include "platform/text.h"
#include "platform/walk.h"

namespace platform {

struct WalkLimits {
  /// Masks (the file mask's wildcards, on the name alone, case-insensitive): a file whose name
  /// matches one is left out; a folder too, and it is never entered.
  std::vector<std::string> exclude;
  /// The deepest level listed, the root's entries being level 1: a folder at this level is
  /// shown but not entered. 0: no limit.
  std::size_t maxDepth = 0;

  /// Whether the limits leave anything out or stop anywhere: walks without them ask nothing.
  bool Active() const { return !exclude.empty() || maxDepth != 0; }

  bool Excludes(std::string_view name) const {
    for (const auto& mask : exclude) {
      if (MatchesMask(mask, name)) return true;
    }
    return false;
  }
  /// Whether a folder at `level` (the root's subfolders are level 1) is entered.
  bool Enters(std::size_t level) const { return maxDepth == 0 || level < maxDepth; }

  /// `visit`, a program's answer for `entry` of a folder at `depth`, with these limits: an
  /// excluded name is skipped, a folder past the depth limit shown and not entered.
  Visit Apply(Visit visit, const Entry& entry, std::size_t depth) const {
    if (visit == Visit::Skip || Excludes(entry.name)) return Visit::Skip;
    if (visit == Visit::Enter && !Enters(depth + 1)) return Visit::Show;
    return visit;
  }
};

}  // namespace platform
