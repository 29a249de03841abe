#pragma once
#include <QIcon>

/// The program's icon at 16, 32 and 48 pixels: a light blue page with a green arrow pointing
/// into it from the left. The pictures are the hicolor theme's files, compiled in.
QIcon MakeAppIcon();
