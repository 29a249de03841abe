#pragma once
// Dialog units: a template's positions scale with its font, a quarter of the font's average
// character width across and an eighth of its height down.
#include <QFont>
#include <QRect>
#include <QSize>

class DialogUnits {
 public:
  /// Base units of `font`: the average width of the 52 Latin letters, rounded as the Windows
  /// dialog manager rounds it, and the font's height.
  explicit DialogUnits(const QFont& font);
  DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}

  /// Pixels for a rectangle or size given in dialog units (rounded to the nearest pixel).
  QRect Rect(int x, int y, int cx, int cy) const;
  QSize Size(int cx, int cy) const;

  int baseX() const { return baseX_; }
  int baseY() const { return baseY_; }

 private:
  int X(int units) const;
  int Y(int units) const;
  int baseX_;
  int baseY_;
};

/// The templates' font: "宋体" at 9 points, else "MS Sans Serif", else the sans CJK desktop
/// face "Noto Sans CJK SC".
QFont DialogFont();
