#include "extractor/app/message_box.h"

#include <QCoreApplication>

#include "extractor/core/program_name.h"

QString AppName() {
  const QByteArray exe = QCoreApplication::applicationFilePath().toUtf8();
  return QString::fromStdString(extractor::MessageCaption(exe.toStdString()));
}

void ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
  QMessageBox box(icon, AppName(), text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
