#pragma once
// IDR_MAINFRAME: the program's icon, a page of text lines with a blue pencil across it.
#include <QIcon>
#include <QImage>

/// The icon drawn at `size` × `size` pixels on a transparent ground.
QImage DrawProgramIcon(int size);

/// The icon in its three sizes, 16, 32 and 48 pixels.
QIcon ProgramIcon();
