#include "lister/core/prefix.h"

#include "platform/paths.h"
#include "platform/text.h"

namespace lister {
namespace {

void Repeat(std::string& out, const std::string& piece, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out += piece;
}

// Glyphs are the user's text (the command line takes any bytes); like a name, a glyph must not
// break an entry's line.
Glyphs Shown(const Glyphs& glyphs) {
  return {platform::DisplayText(glyphs.vertical), platform::DisplayText(glyphs.space),
          platform::DisplayText(glyphs.branch), platform::DisplayText(glyphs.horizontal)};
}

}  // namespace

std::string MakePrefix(std::string_view path, PrefixMode mode, const Glyphs& given) {
  if (path.empty()) return {};
  const Glyphs glyphs = Shown(given);
  const std::size_t last = platform::FindLastChar(path, platform::kSeparator);
  const std::string_view head = last == std::string_view::npos ? "" : path.substr(0, last + 1);
  const std::string_view tail = last == std::string_view::npos ? path : path.substr(last + 1);
  std::string out;
  out.reserve(path.size() * 2 + 16);
  // Every name left of the last separator is drawn as space pieces, every separator as a
  // vertical piece. The searches are by character: in code page 936 a trail byte can be 0x5C.
  for (std::size_t start = 0; start < head.size();) {
    const std::size_t sep =
        start + platform::FindFirstChar(head.substr(start), platform::kSeparator);
    Repeat(out, glyphs.space, platform::DisplayWidth(head.substr(start, sep - start)));
    out += glyphs.vertical;
    start = sep + 1;
  }
  const std::size_t tailWidth = platform::DisplayWidth(tail);
  Repeat(out, glyphs.space, tailWidth);
  if (mode == PrefixMode::Bare) {
    out += glyphs.vertical;
    return out;
  }
  out += glyphs.space;
  out += glyphs.branch;
  Repeat(out, glyphs.horizontal, tailWidth + 1);
  return out;
}

}  // namespace lister
