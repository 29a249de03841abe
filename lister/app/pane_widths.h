#pragma once
// Widths of the pane's lines in pixels, from the font's own advances, so that wide characters
// and glyphs the font draws wide (box drawing in a CJK font) count as drawn. A line's width is
// the sum of its characters' advances, each looked up once: no text layout per line, which
// keeps appending many lines cheap.
#include <QFont>
#include <QFontMetricsF>
#include <array>
#include <string_view>
#include <unordered_map>

class PaneWidths {
 public:
  explicit PaneWidths(const QFont& font = QFont());

  /// Width of `line` (narrow text, as the run gives it) drawn in the font; a tab counts as a whole
  /// tab stop.
  qreal Width(std::string_view line);
  /// Distance between tab stops: eight spaces.
  qreal TabStop() const { return tabStop_; }

 private:
  qreal Advance(char32_t c);

  QFontMetricsF metrics_;
  qreal tabStop_;
  std::array<qreal, 128> ascii_{};
  std::unordered_map<char32_t, qreal> others_;
};
