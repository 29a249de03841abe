#pragma once
// The glyph prefix that starts every line drawn under a folder.
#include <string>
#include <string_view>

#include "lister/core/default_glyphs.h"
#include "platform/text.h"

namespace lister {

enum class PrefixMode {
  Bare,    // one piece per column of the path and one after it
  Branch,  // the bare pieces (ending in a space), the branch glyph, then the horizontal run
};

/// The four glyph texts a prefix is drawn with; each is used whole as one piece.
struct Glyphs {
  // In the narrow encoding.
  std::string vertical = platform::FromUtf8(kDefaultVerticalUtf8);
  std::string space = platform::FromUtf8(kDefaultSpaceUtf8);
  std::string branch = platform::FromUtf8(kDefaultBranchUtf8);
  std::string horizontal = platform::FromUtf8(kDefaultHorizontalUtf8);
  bool operator==(const Glyphs&) const = default;
};

/// `glyphs` in their display form, as prefixes draw them.
Glyphs ShownGlyphs(const Glyphs& glyphs);

/// The prefix of the lines under folder `path` is its columns and then its end: one piece per
/// display column of the path (wide characters take two) and one for the column just after it.
/// A "/" column gives the vertical glyph, every other column the space glyph; the column after
/// the path gives the vertical glyph in bare mode, the space glyph in branch mode, where the
/// branch glyph follows, then one horizontal glyph per column of the last name plus one. Each
/// glyph is drawn in its display form (ShownGlyphs), so none breaks the line.
/// Example with the default glyphs: "/R" gives "| |" (bare) and "|  ├──" (branch).

/// Appends the pieces of the columns of `path` (a prefix without its end), drawn with `shown`
/// (ShownGlyphs). Pieces add up across a separator: for a child C = Join(P, name) the columns
/// of C are those of P followed by those of C.substr(P.size()), so a walk extends its parent's.
void AppendColumns(std::string& out, std::string_view path, const Glyphs& shown);

/// The display width of the last name of `path` (all of it when it holds no separator).
std::size_t LastNameWidth(std::string_view path);

/// Appends what follows the columns of a path whose last name is `lastNameWidth` wide: the
/// vertical glyph (bare), or the space, branch and horizontal run (branch).
void AppendPrefixEnd(std::string& out, std::size_t lastNameWidth, PrefixMode mode,
                     const Glyphs& shown);

}  // namespace lister
