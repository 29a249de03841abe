// Glyph prefixes on arbitrary paths: one piece per display column of the path and one after
// it, the vertical glyph exactly at the separators' columns (and after the path in bare mode),
// the branch run one longer than the last name's width.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lister/core/prefix.h"
#include "platform/text.h"
#include "tests/lister/walk_prefix.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  // One-byte glyphs, so that a piece is a byte of the prefix.
  const lister::Glyphs glyphs{"|", ".", "+", "-"};
  const std::string bare = walk_prefix::Prefix(path, lister::PrefixMode::Bare, glyphs);
  const std::string branch = walk_prefix::Prefix(path, lister::PrefixMode::Branch, glyphs);
  if (path.empty()) {
    Check(bare.empty() && branch.empty());
    return 0;
  }
  const std::size_t width = platform::DisplayWidth(path);
  Check(bare.size() == width + 1);
  std::string expected(width, '.');
  for (std::size_t i = path.find('/'); i != std::string_view::npos; i = path.find('/', i + 1)) {
    expected[platform::DisplayWidth(path.substr(0, i))] = '|';
  }
  Check(bare == expected + "|");
  const std::size_t last = path.rfind('/');
  const auto tail = last == std::string_view::npos ? path : path.substr(last + 1);
  Check(branch == expected + "." + "+" + std::string(platform::DisplayWidth(tail) + 1, '-'));

  // The default glyphs never break a line, whatever the path holds.
  const std::string drawn = walk_prefix::Prefix(path, lister::PrefixMode::Branch, {});
  Check(drawn.find('\n') == std::string::npos && drawn.find('\r') == std::string::npos);
  return 0;
}
