#pragma once
// What screen readers see of the text pane: an editable, multi-line text with its caret and
// selection, read and changed through Qt's text and editable-text interfaces (which AT-SPI
// carries on Linux). Offsets count UTF-16 units over the whole text, one for each line end.
#include <QAccessibleWidget>
#include <cstdint>
#include <vector>

#include "lister/pane/pane_lines.h"

class LinePane;

class LinePaneAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit LinePaneAccessible(LinePane* pane);

  /// Makes Qt's accessibility layer use this class for every LinePane (once per process).
  static void Install();
  /// The offset of `p` in the pane's text.
  static int OffsetOf(const LinePane* pane, PaneLines::Position p);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text t) const override;

  // QAccessibleTextInterface
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  // QAccessibleEditableTextInterface
  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  LinePane* Pane() const;
  PaneLines::Position PositionOf(int offset) const;
};
