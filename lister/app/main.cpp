#include <QApplication>

#include "lister/app/tfmain.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TFMain FMain;
  FMain.show();
  return app.exec();
}
