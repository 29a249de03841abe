#include "extractor/app/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>

namespace {

// a * b / c rounded to the nearest integer, halves away from zero (non-negative inputs).
int MulDiv(int a, int b, int c) {
  return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  baseX_ = (letters / 26 + 1) / 2;
  baseY_ = metrics.height();
}

int DialogUnits::X(int units) const { return MulDiv(units, baseX_, 4); }
int DialogUnits::Y(int units) const { return MulDiv(units, baseY_, 8); }

QRect DialogUnits::Rect(int x, int y, int cx, int cy) const {
  return QRect(X(x), Y(y), X(cx), Y(cy));
}

QSize DialogUnits::Size(int cx, int cy) const { return QSize(X(cx), Y(cy)); }

QFont DialogFont() {
  QFont font;
  // Where Song and the classic dialog face are missing, the desktop's sans CJK face, never a
  // serif one.
  QStringList families;
  families << QStringLiteral("宋体") << QStringLiteral("SimSun") << QStringLiteral("MS Sans Serif")
           << QStringLiteral("Noto Sans CJK SC");
  font.setFamilies(families);
  font.setPointSize(9);
  return font;
}
