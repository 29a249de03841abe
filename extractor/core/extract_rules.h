#pragma once
// What the command line adds to an extraction: left-out names and a depth limit. The defaults
// leave the extraction as the dialog makes it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace extractor {

struct ExtractRules {
  /// Masks (Windows wildcards on the name alone, case-insensitive): a matching file is not
  /// listed, a matching folder not entered.
  std::vector<std::string> exclude;
  /// With subfolders, files are listed down to this level, the folder's own files being
  /// level 1: folders at this level are not entered. 0: no limit.
  std::size_t maxDepth = 0;

  /// Whether the rules leave anything out or stop anywhere: runs without them ask nothing.
  bool Active() const { return !exclude.empty() || maxDepth != 0; }

  bool Excludes(std::string_view name) const {
    for (const auto& mask : exclude) {
      if (platform::MatchesMask(mask, name)) return true;
    }
    return false;
  }
  /// Whether a folder at `level` (the listed folder's subfolders are level 1) is entered.
  bool Enters(std::size_t level) const { return maxDepth == 0 || level < maxDepth; }
};

}  // namespace extractor
