/*
 * A line edit for typing a folder, completed from a model of folders and drives. Enter trims the
 * text and checks that it names a folder, then emits either its cleaned absolute path or the text
 * as it was typed.
 */
#include "lister/app/path_box.h"

#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>

PathBox::PathBox(QWidget* parent) : QLineEdit(parent) {
  setAccessibleName(QString::fromUtf8("位置"));
  setPlaceholderText(QString::fromUtf8("位置：输入或粘贴文件夹，按 Enter"));
  setClearButtonEnabled(true);
  // Folder names only; the model reads folders as they are typed into, not ahead.
  auto* model = new QFileSystemModel(this);
  model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model->setRootPath(QString());
  auto* completer = new QCompleter(model, this);
  completer->setCaseSensitivity(Qt::CaseSensitive);
  setCompleter(completer);
  connect(this, &QLineEdit::returnPressed, this, &PathBox::Choose);
}

void PathBox::ShowFolder(const QString& folder) {
  // Skipped while the box has focus, so a choice in the folder list does not overwrite what is
  // being typed.
  if (!hasFocus()) setText(folder);
}

void PathBox::Choose() {
  const QString typed = text().trimmed();
  // Native separators are turned into "/" before the check.
  const QFileInfo info(QDir::fromNativeSeparators(typed));
  if (typed.isEmpty() || !info.isDir()) {
    emit NotAFolder(typed);
    return;
  }
  emit FolderChosen(QDir::cleanPath(info.absoluteFilePath()));
}
