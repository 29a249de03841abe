#pragma once
// An image list: equal-width pictures cut from one strip, one colour of it made transparent.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <vector>

class CImageList {
 public:
  /// Cuts `bitmap` into pictures `cx` pixels wide; pixels of `crMask` become transparent.
  /// `nGrow` is the list's growth step, kept for its callers' sake. False if `cx` does not
  /// fit the strip.
  bool Create(const QImage& bitmap, int cx, int nGrow, QColor crMask);

  /// Picture `nImage` (with its transparency), or an empty icon outside the list.
  QIcon Icon(int nImage) const;
  QImage Image(int nImage) const;
  int GetImageCount() const { return static_cast<int>(images_.size()); }

 private:
  std::vector<QImage> images_;
  std::vector<QIcon> icons_;
};
