#pragma once
#include <QIcon>

/// The program's icon, drawn here at 16, 32 and 48 pixels: a light blue page with a green
/// arrow pointing into it from the left.
QIcon MakeAppIcon();
