#include "extractor/app/program_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The page, drawn on a 32-unit grid.
void DrawPage(QPainter& p, int lines) {
  QPainterPath page;
  page.moveTo(5, 2);
  page.lineTo(19, 2);
  page.lineTo(25, 8);
  page.lineTo(25, 30);
  page.lineTo(5, 30);
  page.closeSubpath();
  p.setPen(QPen(QColor(96, 96, 96), 1));
  p.setBrush(Qt::white);
  p.drawPath(page);
  p.setBrush(QColor(208, 208, 208));
  p.drawPolygon(QPolygonF({QPointF(19, 2), QPointF(19, 8), QPointF(25, 8)}));
  p.setPen(QPen(QColor(64, 64, 64), 1.4));
  const double step = 20.0 / lines;
  for (int i = 0; i < lines; ++i) {
    const double y = 10 + i * step;
    const double right = (i % 3 == 2) ? 17 : 22;
    p.drawLine(QPointF(8, y), QPointF(i == 0 ? 16 : right, y));
  }
}

// The pencil, from its point at the lower left to its eraser at the upper right.
void DrawPencil(QPainter& p) {
  p.save();
  p.translate(17, 17);
  p.rotate(-45);
  p.setPen(QPen(QColor(20, 40, 110), 0.8));
  p.setBrush(QColor(30, 90, 215));  // the blue body
  p.drawRect(QRectF(-9, -2.5, 16, 5));
  p.setBrush(QColor(40, 120, 240));
  p.drawRect(QRectF(-9, -2.5, 16, 1.6));
  p.setBrush(QColor(232, 196, 138));  // the sharpened wood
  p.drawPolygon(QPolygonF({QPointF(-9, -2.5), QPointF(-15, 0), QPointF(-9, 2.5)}));
  p.setBrush(QColor(40, 40, 40));  // the lead
  p.drawPolygon(QPolygonF({QPointF(-13, -0.8), QPointF(-15, 0), QPointF(-13, 0.8)}));
  p.setBrush(QColor(170, 170, 180));  // the ferrule
  p.drawRect(QRectF(7, -2.5, 2.5, 5));
  p.setBrush(QColor(240, 150, 160));  // the eraser
  p.drawRoundedRect(QRectF(9.5, -2.5, 3.5, 5), 1, 1);
  p.restore();
}

}  // namespace

QImage DrawProgramIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  DrawPage(p, size <= 16 ? 4 : 6);
  DrawPencil(p);
  return image;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48}) icon.addPixmap(QPixmap::fromImage(DrawProgramIcon(size)));
  return icon;
}
