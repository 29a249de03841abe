#include "lister/app/app_icon.h"

#include <QString>

// The pictures live in a static library, whose resources register only when asked by name.
static void RegisterIcons() { Q_INIT_RESOURCE(ramivue_icons); }

QIcon MakeAppIcon() {
  RegisterIcons();
  QIcon icon;
  for (const int size : {16, 32, 48}) {
    icon.addFile(QStringLiteral(":/ramivue/%1.png").arg(size), QSize(size, size));
  }
  return icon;
}
