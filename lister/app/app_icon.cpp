#include "lister/app/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  // The page, its top right corner folded.
  const qreal left = 0.34 * s, right = 0.92 * s, top = 0.06 * s, bottom = 0.94 * s;
  const qreal fold = 0.2 * s;
  QPainterPath page;
  page.moveTo(left, top);
  page.lineTo(right - fold, top);
  page.lineTo(right, top + fold);
  page.lineTo(right, bottom);
  page.lineTo(left, bottom);
  page.closeSubpath();
  p.setPen(QPen(QColor(0x2F, 0x6F, 0xB5), qMax(1.0, s / 24)));
  p.setBrush(QColor(0xB4, 0xDD, 0xFA));
  p.drawPath(page);
  QPainterPath corner;
  corner.moveTo(right - fold, top);
  corner.lineTo(right - fold, top + fold);
  corner.lineTo(right, top + fold);
  p.setBrush(QColor(0xE4, 0xF3, 0xFE));
  p.drawPath(corner);
  // The arrow, from the left edge into the page.
  const qreal mid = 0.55 * s, shaft = 0.09 * s, head = 0.2 * s;
  QPainterPath arrow;
  arrow.moveTo(0.04 * s, mid - shaft);
  arrow.lineTo(0.48 * s, mid - shaft);
  arrow.lineTo(0.48 * s, mid - head);
  arrow.lineTo(0.74 * s, mid);
  arrow.lineTo(0.48 * s, mid + head);
  arrow.lineTo(0.48 * s, mid + shaft);
  arrow.lineTo(0.04 * s, mid + shaft);
  arrow.closeSubpath();
  p.setPen(QPen(QColor(0x1B, 0x7A, 0x1B), qMax(1.0, s / 32)));
  p.setBrush(QColor(0x3C, 0xB8, 0x3C));
  p.drawPath(arrow);
  return pixmap;
}

}  // namespace

QIcon MakeAppIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48}) icon.addPixmap(DrawIcon(size));
  return icon;
}
