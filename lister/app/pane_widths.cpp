#include "lister/app/pane_widths.h"

#include "platform/text.h"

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
    // A byte that begins no character is drawn as one U+FFFD (the run gives none, but an edit
    // may cut a character).
    const platform::DecodedChar ch = platform::DecodeChar(line, i);
    width += Advance(ch.length == 0 ? U'\uFFFD' : static_cast<char32_t>(ch.codePoint));
    i += ch.length == 0 ? 1 : ch.length;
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
