#include "extractor/app/tree_bitmap.h"

#include <QPainter>
#include <array>

namespace {

const QColor kOutline(64, 64, 64);
const QColor kGrey(192, 192, 192);
const QColor kDark(128, 128, 128);
const QColor kWhite(255, 255, 255);

void Box(QPainter& p, int x, int y, int w, int h, const QColor& fill) {
  p.setPen(kOutline);
  p.setBrush(fill);
  p.drawRect(x, y, w - 1, h - 1);
}

void Computer(QPainter& p) {
  Box(p, 2, 1, 12, 10, kGrey);
  Box(p, 4, 3, 8, 6, QColor(0, 0, 160));
  p.fillRect(6, 11, 4, 2, kDark);
  Box(p, 1, 13, 14, 3, kGrey);
}

void DriveBody(QPainter& p, int y) {
  Box(p, 1, y, 14, 6, kGrey);
  p.setPen(kDark);
  p.drawLine(2, y + 4, 13, y + 4);
}

void Floppy(QPainter& p) {
  Box(p, 4, 1, 8, 7, QColor(40, 40, 120));
  p.fillRect(6, 2, 4, 2, kGrey);
  DriveBody(p, 7);
  p.setPen(Qt::black);
  p.drawLine(4, 9, 11, 9);
}

void HardDisk(QPainter& p) {
  DriveBody(p, 6);
  p.fillRect(11, 8, 2, 1, QColor(0, 192, 0));
}

void NetworkDrive(QPainter& p) {
  DriveBody(p, 2);
  p.fillRect(11, 4, 2, 1, QColor(0, 192, 0));
  p.setPen(Qt::black);
  p.drawLine(7, 8, 7, 13);
  p.drawLine(1, 13, 14, 13);
  p.fillRect(6, 12, 3, 3, kDark);
}

void CompactDisc(QPainter& p) {
  p.setPen(kDark);
  p.setBrush(QColor(224, 224, 232));
  p.drawEllipse(1, 1, 13, 13);
  p.setPen(QColor(120, 180, 230));
  p.drawArc(3, 3, 9, 9, 30 * 16, 100 * 16);
  p.setPen(QColor(230, 150, 200));
  p.drawArc(3, 3, 9, 9, 210 * 16, 100 * 16);
  p.setPen(kDark);
  p.setBrush(kWhite);
  p.drawEllipse(6, 6, 3, 3);
}

void Folder(QPainter& p) {
  const QColor edge(160, 120, 0);
  p.setPen(edge);
  p.setBrush(QColor(255, 208, 64));
  p.drawRect(1, 2, 5, 2);
  p.setBrush(QColor(255, 224, 96));
  p.drawRect(1, 4, 13, 9);
}

void Notepad(QPainter& p) {
  Box(p, 3, 2, 10, 13, kWhite);
  p.setPen(QColor(0, 0, 192));
  for (int y = 6; y <= 12; y += 2) p.drawLine(5, y, 10, y);
  p.setPen(Qt::black);
  for (int x = 4; x <= 11; x += 2) p.drawLine(x, 1, x, 3);
}

void Document(QPainter& p) {
  p.setPen(kOutline);
  p.setBrush(kWhite);
  p.drawPolygon(
      QPolygon({QPoint(3, 1), QPoint(9, 1), QPoint(12, 4), QPoint(12, 14), QPoint(3, 14)}));
  p.setBrush(kGrey);
  p.drawPolygon(QPolygon({QPoint(9, 1), QPoint(9, 4), QPoint(12, 4)}));
  p.setPen(kDark);
  for (int y = 6; y <= 12; y += 2) p.drawLine(5, y, 10, y);
}

void Nothing(QPainter&) {}

}  // namespace

QImage DrawTreeBitmap() {
  using Draw = void (*)(QPainter&);
  constexpr std::array<Draw, kTreeImageCount> kPictures = {
      Computer, Nothing, Floppy, HardDisk, NetworkDrive, CompactDisc, Folder, Notepad, Document};
  QImage strip(kTreeImageSize * kTreeImageCount, kTreeImageSize, QImage::Format_RGB32);
  strip.fill(kTreeMaskColor);
  QPainter p(&strip);
  for (int i = 0; i < kTreeImageCount; ++i) {
    p.save();
    p.translate(i * kTreeImageSize, 0);
    kPictures[static_cast<std::size_t>(i)](p);
    p.restore();
  }
  return strip;
}
