#pragma once
// The dialog's tree control: one column as wide as its widest item, scrolled sideways, so a
// name deep down a chain of folders is never cut and never out of reach.
#include <QTreeWidget>

class DriveTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit DriveTree(QWidget* parent = nullptr);

  /// Scrolls as the base view does, then sideways so that the item's expand button, picture
  /// and name are in view: its end where it fits, its start always.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 protected:
  /// Left collapses an expanded folder, else goes to its parent, wherever the view is
  /// scrolled; other keys as in the base view.
  void keyPressEvent(QKeyEvent* event) override;
};
