#include "extractor/app/drive_tree.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyleFactory>

DriveTree::DriveTree(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  header()->hide();
  // A column only as wide as the view leaves an item indented past its right edge without a
  // place of its own: the view then finds no item under it, and a key press that moves there
  // clears the selection instead.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollMode(ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setRootIsDecorated(true);
  setIconSize(QSize(16, 16));
  // The classic style draws the dotted lines between items; the modern ones draw none.
  if (QStyle* lines = QStyleFactory::create(QStringLiteral("Windows"))) {
    lines->setParent(this);
    setStyle(lines);
  }
}

void DriveTree::scrollTo(const QModelIndex& index, ScrollHint hint) {
  QTreeWidget::scrollTo(index, hint);
  if (!index.isValid()) return;
  // The column is measured on the items in and near the view, since measuring all of a folder
  // of many thousands at every change would make the tree slow: an item brought here from far
  // away may be wider, and then the column is measured again around it.
  const int end =
      visualRect(index).left() + horizontalScrollBar()->value() + sizeHintForIndex(index).width();
  if (end > header()->sectionSize(0)) {
    header()->resizeSections(QHeaderView::ResizeToContents);
    updateGeometries();
  }
  // The base view scrolls sideways by whole columns, and the one column is as wide as the
  // widest item; what matters is where this item's own indentation ends.
  QScrollBar* bar = horizontalScrollBar();
  const int offset = bar->value();
  const int start = visualRect(index).left() + offset - indentation();  // its expand button
  int value = offset;
  if (end - value > viewport()->width()) value = end - viewport()->width();
  if (start < value) value = start;
  bar->setValue(value);
}

void DriveTree::keyPressEvent(QKeyEvent* event) {
  // The base view collapses only while it is scrolled fully left, and otherwise moves to the
  // parent: the same key would do two things depending on how deep the user has gone.
  QTreeWidgetItem* item = currentItem();
  if (event->key() == Qt::Key_Left && !(event->modifiers() & ~Qt::KeypadModifier) && item) {
    if (item->isExpanded() && item->childCount() > 0) {
      item->setExpanded(false);
    } else if (item->parent()) {
      setCurrentItem(item->parent());
    }
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}
