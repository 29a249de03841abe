#pragma once
// The editable "位置" box above the folder list: a folder typed or pasted there, with its names
// completed, becomes the chosen one when Enter is pressed.
#include <QLineEdit>

class PathBox : public QLineEdit {
  Q_OBJECT

 public:
  explicit PathBox(QWidget* parent = nullptr);

  /// Shows `folder` without choosing it again (the folder list chose it).
  void ShowFolder(const QString& folder);

 signals:
  /// Enter on a folder: its absolute path.
  void FolderChosen(const QString& folder);
  /// Enter on something that is no folder: what was typed.
  void NotAFolder(const QString& typed);

 private:
  void Choose();
};
