#include "extractor/app/message_box.h"

#include <QCoreApplication>

#include "extractor/core/program_name.h"

QString AppName() {
  // The name the program was started by: the window program itself is kestrin-window, started
  // by kestrin, which passes its own name on.
  const QStringList args = QCoreApplication::arguments();
  const QString exe = args.isEmpty() ? QCoreApplication::applicationFilePath() : args.first();
  return QString::fromStdString(extractor::MessageCaption(exe.toStdString()));
}

void ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
  QMessageBox box(icon, AppName(), text, QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
