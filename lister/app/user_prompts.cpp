#include "lister/app/user_prompts.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "lister/core/caption.h"
#include "lister/web/plain_text_box.h"

void QtUserPrompts::ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(lister::kProgramName), text,
                  QMessageBox::Ok, parent);
  ShowAsPlainText(box);
  box.exec();
}

QString QtUserPrompts::AskSaveFileName(QFileDialog& dialog) {
  const int result = dialog.exec();
  // Enter in the name field while its completion list is open ends the dialog inside the list's
  // own key handling, which leaves the list open (a window of its own, so without a window
  // manager it stays over the main window and takes its clicks). It goes with the dialog.
  for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
    if (completer->popup()) completer->popup()->hide();
  }
  if (result != QDialog::Accepted) return {};
  return dialog.selectedFiles().value(0);
}

UnreadableChoice UserPrompts::AskUnreadableFolder(QWidget* parent, const QString& text,
                                                  const QString&) {
  ShowMessage(parent, text);
  return UnreadableChoice::Stop;
}

UnreadableChoice QtUserPrompts::AskUnreadableFolder(QWidget* parent, const QString& text,
                                                    const QString& folder) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(lister::kProgramName), text,
                  QMessageBox::NoButton, parent);
  box.setInformativeText(folder);
  QPushButton* skip = box.addButton(QString::fromUtf8(kSkipButtonText), QMessageBox::ActionRole);
  QPushButton* skipAll =
      box.addButton(QString::fromUtf8(kSkipAllButtonText), QMessageBox::ActionRole);
  QPushButton* stop = box.addButton(QString::fromUtf8(kStopButtonText), QMessageBox::RejectRole);
  box.setDefaultButton(stop);
  box.setEscapeButton(stop);
  ShowAsPlainText(box);
  box.exec();
  if (box.clickedButton() == skip) return UnreadableChoice::Skip;
  if (box.clickedButton() == skipAll) return UnreadableChoice::SkipAll;
  return UnreadableChoice::Stop;
}
