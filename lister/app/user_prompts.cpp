#include "lister/app/user_prompts.h"

#include <QFileDialog>
#include <QMessageBox>

#include "lister/core/caption.h"

void QtUserPrompts::ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(lister::kProgramName), text,
                  QMessageBox::Ok, parent);
  box.exec();
}

QString QtUserPrompts::AskSaveFileName(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles().value(0);
}
