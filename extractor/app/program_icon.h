#pragma once
// IDR_MAINFRAME: the program's icon, a page of text lines with a blue pencil across it.
#include <QIcon>

/// The icon in its three sizes, 16, 32 and 48 pixels: the hicolor theme's files, compiled in.
QIcon ProgramIcon();
