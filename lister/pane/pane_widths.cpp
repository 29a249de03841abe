#include "lister/pane/pane_widths.h"

#include <algorithm>

#include "lister/pane/pane_common_start.h"
#include "platform/text.h"

PaneWidths::PaneWidths(const QFont& font)
    : metrics_(font), tabStop_(8 * metrics_.horizontalAdvance(QLatin1Char(' '))) {
  for (std::size_t c = 0; c < ascii_.size(); ++c) {
    ascii_[c] = metrics_.horizontalAdvance(QLatin1Char(static_cast<char>(c)));
  }
  ascii_['\t'] = tabStop_;
}

PaneWidths::Unit PaneWidths::Next(std::string_view line, std::size_t i) {
  const auto byte = static_cast<unsigned char>(line[i]);
  if (byte < 0x80) return {ascii_[byte], 1, true};
  // A byte that begins no character is drawn as one U+FFFD (the run gives none, but an edit
  // may cut a character).
  const platform::DecodedChar ch = platform::DecodeChar(line, i);
  if (ch.length == 0) return {Advance(U'\uFFFD'), 1, false};
  return {Advance(static_cast<char32_t>(ch.codePoint)), ch.length, true};
}

qreal PaneWidths::Width(std::string_view line) {
  qreal width = 0;
  for (std::size_t i = 0; i < line.size();) {
    const Unit unit = Next(line, i);
    width += unit.advance;
    i += unit.length;
  }
  return width;
}

qreal PaneWidths::InTurn::Width(std::array<std::string_view, 2> pieces) {
  line_.assign(pieces[0]).append(pieces[1]);
  // Where both lines have the same bytes they have the same characters, up to the last one
  // that ends within them: a character is decoded from its own bytes alone. A byte that begins
  // none may have been judged by the bytes after it (up to kJudged), so the places just after
  // it are not taken up again.
  std::size_t i = pane::MatchingBytes(line_, before_);
  while (starts_[i] < 0) --i;
  starts_.resize(line_.size() + 1);
  qreal width = starts_[i];
  invalid_.clear();
  while (i < line_.size()) {
    const Unit unit = widths_.Next(line_, i);
    starts_[i] = width;
    for (std::size_t j = 1; j < unit.length; ++j) starts_[i + j] = -1;
    if (!unit.valid) invalid_.push_back(i);
    width += unit.advance;
    i += unit.length;
  }
  starts_[i] = width;
  for (const std::size_t at : invalid_) {
    for (std::size_t j = at + 1; j <= std::min(at + kJudged, line_.size()); ++j) starts_[j] = -1;
  }
  std::swap(line_, before_);
  return width;
}

qreal PaneWidths::Advance(char32_t c) {
  Recent& recent = recent_[c & 0xFF];
  if (recent.c == c) return recent.advance;
  const auto found = others_.find(c);
  qreal advance = 0;
  if (found != others_.end()) {
    advance = found->second;
  } else {
    advance = metrics_.horizontalAdvance(QString::fromUcs4(&c, 1));
    others_.emplace(c, advance);
  }
  recent = {c, advance};
  return advance;
}
