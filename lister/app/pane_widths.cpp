#include "lister/app/pane_widths.h"

namespace {

// The code point starting at `line[i]` and its length in bytes. The pane's lines are UTF-8
// (the run gives invalid bytes as U+FFFD); a stray byte counts as one U+FFFD.
std::pair<char32_t, std::size_t> Decode(std::string_view line, std::size_t i) {
  const auto lead = static_cast<unsigned char>(line[i]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (lead >= 0x80 && (length == 1 || i + length > line.size())) return {U'\uFFFD', 1};
  char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (std::size_t k = 1; k < length; ++k) {
    c = (c << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
  }
  return {c, length};
}

}  // namespace

PaneWidths::PaneWidths(const QFont& font)
    : metrics_(font), tabStop_(8 * metrics_.horizontalAdvance(QLatin1Char(' '))) {
  for (std::size_t c = 0; c < ascii_.size(); ++c) {
    ascii_[c] = metrics_.horizontalAdvance(QLatin1Char(static_cast<char>(c)));
  }
  ascii_['\t'] = tabStop_;
}

qreal PaneWidths::Width(std::string_view line) {
  qreal width = 0;
  for (std::size_t i = 0; i < line.size();) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x80) {
      width += ascii_[byte];
      ++i;
      continue;
    }
    const auto [c, length] = Decode(line, i);
    width += Advance(c);
    i += length;
  }
  return width;
}

qreal PaneWidths::Advance(char32_t c) {
  const auto found = others_.find(c);
  if (found != others_.end()) return found->second;
  const qreal advance = metrics_.horizontalAdvance(QString::fromUcs4(&c, 1));
  others_.emplace(c, advance);
  return advance;
}
