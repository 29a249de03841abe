#pragma once
// The glyph prefix that starts every line drawn under a folder.
#include <string>
#include <string_view>

#include "platform/text.h"

namespace lister {

enum class PrefixMode {
  Bare,    // one piece per column of the path and one after it
  Branch,  // the bare pieces (ending in a space), the branch glyph, then the horizontal run
};

/// The four glyph texts a prefix is drawn with; each is used whole as one piece.
struct Glyphs {
  std::string vertical = "|";
  std::string space = " ";
  std::string branch = platform::FromUtf8("\u251C");  // in the narrow encoding
  std::string horizontal = platform::FromUtf8("\u2500");
  bool operator==(const Glyphs&) const = default;
};

/// The prefix for lines under folder `path`. There is one piece per display column of the path
/// (wide characters take two) and one for the column just after it: a "/" column gives the
/// vertical glyph, every other column the space glyph, and the column after the path the
/// vertical glyph in bare mode, the space glyph in branch mode. In branch mode the branch glyph
/// follows, then one horizontal glyph per column of the last name plus one. "" for "".
/// Each glyph is drawn in its display form (platform::DisplayText), so none breaks the line.
/// Example with the default glyphs: "/R" gives "| |" (bare) and "|  ├──" (branch).
std::string MakePrefix(std::string_view path, PrefixMode mode, const Glyphs& glyphs);

}  // namespace lister
