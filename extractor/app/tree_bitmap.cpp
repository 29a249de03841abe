/*
 * Loads the tree's picture strip from the compiled-in resources as 32-bit RGB with no alpha.
 */
#include "extractor/app/tree_bitmap.h"

#include <QString>

#include "extractor/app/program_images.h"

QImage LoadTreeBitmap() {
  RegisterProgramImages();
  return QImage(QStringLiteral(":/kestrin/tree-images.png")).convertToFormat(QImage::Format_RGB32);
}
