#pragma once
// Which entries a run leaves out and how deep it goes: the command line's --exclude and
// --max-depth, the walk's own limits. The defaults leave the run as the window makes it.
#include "platform/walk_limits.h"

namespace lister {

/// What a run does with a folder it cannot enter.
enum class UnreadableFolder {
  Stop,  // abandon the run (no further line, no document)
  Skip,  // keep its line, give it an empty node, go on
};

using ListingRules = platform::WalkLimits;

}  // namespace lister
