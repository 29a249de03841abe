#include "lister/core/prefix.h"

#include "platform/paths.h"
#include "platform/text.h"

namespace lister {
namespace {

void Repeat(std::string& out, const std::string& piece, std::size_t count) {
  if (piece.size() == 1) {
    out.append(count, piece[0]);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) out += piece;
}

}  // namespace

// Glyphs are the user's text (the command line takes any bytes); like a name, a glyph must not
// break an entry's line.
Glyphs ShownGlyphs(const Glyphs& glyphs) {
  return {platform::DisplayText(glyphs.vertical), platform::DisplayText(glyphs.space),
          platform::DisplayText(glyphs.branch), platform::DisplayText(glyphs.horizontal)};
}

void AppendColumns(std::string& out, std::string_view path, const Glyphs& glyphs) {
  // Every name is drawn as space pieces, every separator as a vertical piece. The searches are
  // by character: in code page 936 a trail byte can be 0x5C.
  for (std::size_t start = 0;;) {
    const std::size_t found = platform::FindFirstChar(path.substr(start), platform::kSeparator);
    const std::size_t end = found == std::string_view::npos ? path.size() : start + found;
    Repeat(out, glyphs.space, platform::DisplayWidth(path.substr(start, end - start)));
    if (end == path.size()) return;
    out += glyphs.vertical;
    start = end + 1;
  }
}

std::size_t LastNameWidth(std::string_view path) {
  const std::size_t last = platform::FindLastChar(path, platform::kSeparator);
  return platform::DisplayWidth(last == std::string_view::npos ? path : path.substr(last + 1));
}

void AppendPrefixEnd(std::string& out, std::size_t lastNameWidth, PrefixMode mode,
                     const Glyphs& glyphs) {
  if (mode == PrefixMode::Bare) {
    out += glyphs.vertical;
    return;
  }
  out += glyphs.space;
  out += glyphs.branch;
  Repeat(out, glyphs.horizontal, lastNameWidth + 1);
}

}  // namespace lister
