/*
 * Cuts a horizontal strip from the left into pictures cx pixels wide, dropping any narrower
 * remainder. Each picture is kept both as an image and as an icon made from it. Pixels matching
 * the mask colour, alpha ignored, become fully transparent. Lookups outside the list return an
 * empty value.
 */
#include "extractor/app/cimagelist.h"

#include <QPixmap>

bool CImageList::Create(const QImage& bitmap, int cx, int nGrow, QColor crMask) {
  (void)nGrow;
  images_.clear();
  icons_.clear();
  // Both vectors are cleared first, so a failed Create leaves the list empty.
  if (cx <= 0 || bitmap.width() < cx) return false;
  const QRgb mask = crMask.rgb();
  // A 100-pixel strip with cx 16 gives six pictures; the last 4 columns are dropped.
  for (int left = 0; left + cx <= bitmap.width(); left += cx) {
    QImage image = bitmap.copy(left, 0, cx, bitmap.height()).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // Alpha is forced to full on both sides, so only the colour is compared.
        if ((row[x] | 0xFF000000u) == (mask | 0xFF000000u)) row[x] = 0;
      }
    }
    icons_.emplace_back(QPixmap::fromImage(image));
    images_.push_back(std::move(image));
  }
  return true;
}

QIcon CImageList::Icon(int nImage) const {
  if (nImage < 0 || nImage >= GetImageCount()) return {};
  return icons_[static_cast<std::size_t>(nImage)];
}

QImage CImageList::Image(int nImage) const {
  if (nImage < 0 || nImage >= GetImageCount()) return {};
  return images_[static_cast<std::size_t>(nImage)];
}
