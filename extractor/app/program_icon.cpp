/*
 * Builds the program's icon from its three compiled-in PNG sizes, registering the resources first.
 */
#include "extractor/app/program_icon.h"

#include <QString>

#include "extractor/app/program_images.h"

QIcon ProgramIcon() {
  RegisterProgramImages();
  QIcon icon;
  for (const int size : {16, 32, 48}) {
    icon.addFile(QStringLiteral(":/kestrin/%1.png").arg(size), QSize(size, size));
  }
  return icon;
}
