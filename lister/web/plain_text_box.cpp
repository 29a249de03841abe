#include "lister/web/plain_text_box.h"

#include <QLabel>
#include <QMessageBox>

void ShowAsPlainText(QMessageBox& box) {
  box.setTextFormat(Qt::PlainText);
  // The informative text has a label of its own, which Qt leaves to guess its format.
  for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}
