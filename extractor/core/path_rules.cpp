/*
 * Builds drive item texts and rebuilds folder paths from the joined item texts. Both path rules
 * start from JoinItemTexts, so their results keep its trailing backslash.
 */
#include "extractor/core/path_rules.h"

#include <algorithm>

#include "platform/text.h"

namespace extractor {

std::string DriveText(std::string_view label, std::string_view drive) {
  std::string text;
  text.reserve(label.size() + drive.size() + 2);
  text.append(label).append("(").append(drive).append(")");
  return text;
}

std::string JoinItemTexts(std::span<const std::string> texts) {
  std::string joined;
  for (const auto& text : texts) joined.append(text).append("\\");
  return joined;
}

std::string TreeFolderPath(std::span<const std::string> texts) {
  const std::string s = JoinItemTexts(texts);
  const auto k = platform::FindFirstChar(s, ':');
  if (k == std::string::npos || k == 0) return s;
  // For "System(C:)\Windows\", k is 8, so the drive is "C:"; skipping ":)" leaves "\Windows\",
  // which gives "C:\Windows\".
  const std::string drive = s.substr(k - 1, 2);
  return k + 2 < s.size() ? drive + s.substr(k + 2) : drive;
}

std::string ExtractFolderPath(std::span<const std::string> texts) {
  const std::string p = JoinItemTexts(texts);
  // i is the backslash after the drive item, so v is that item's text; in "System(C:)" the last
  // "(" is at 6, which yields "C:".
  const auto i = platform::FindFirstChar(p, '\\');
  const std::string_view v = std::string_view(p).substr(0, i);
  const auto j = platform::FindLastChar(v, '(');
  // No "(" at all leaves the first two bytes, as a search result of -1 plus one would.
  const std::size_t start = j == std::string_view::npos ? 0 : j + 1;
  std::string path(v.substr(std::min(start, v.size()), 2));
  path.append(p, i, std::string::npos);
  return path;
}

}  // namespace extractor
