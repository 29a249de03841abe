#pragma once
// IDB_TREE_IMAGES: the strip of the tree's nine 16 × 16 pictures, on pure green, which stands
// for transparent: computer, nothing, floppy drive, hard disk, network drive, compact disc,
// yellow folder, notepad page, document page.
#include <QColor>
#include <QImage>

inline constexpr QColor kTreeMaskColor(0, 255, 0);
inline constexpr int kTreeImageSize = 16;
inline constexpr int kTreeImageCount = 9;

/// The strip, 144 × 16 pixels without an alpha channel, from the picture compiled in.
QImage LoadTreeBitmap();
