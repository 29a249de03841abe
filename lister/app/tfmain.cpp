#include "lister/app/tfmain.h"

#include "lister/core/caption.h"

TFMain::TFMain(QWidget* parent) : QWidget(parent) {
  setObjectName("FMain");
  setWindowTitle(QString::fromStdString(lister::WindowCaption()));
  setGeometry(188, 79, 928, 612);
  FormCreate();
}

void TFMain::FormCreate() {}
