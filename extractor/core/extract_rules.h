#pragma once
// What the command line adds to an extraction: left-out names and a depth limit, the walk's own
// limits. The defaults leave the extraction as the dialog makes it.
#include "platform/walk_limits.h"

namespace extractor {

using ExtractRules = platform::WalkLimits;

}  // namespace extractor
