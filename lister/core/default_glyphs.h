#pragma once
// The four glyphs a tree is drawn with until the user picks others, as UTF-8 text: the window's
// edits start with them, and the engine's options and prefixes default to them.
#include <string_view>

namespace lister {

inline constexpr std::string_view kDefaultVerticalUtf8 = "|";
inline constexpr std::string_view kDefaultSpaceUtf8 = " ";
inline constexpr std::string_view kDefaultBranchUtf8 = "\u251C";
inline constexpr std::string_view kDefaultHorizontalUtf8 = "\u2500";

}  // namespace lister
