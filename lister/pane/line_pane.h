#pragma once
// The text pane: an editable plain-text view over PaneLines that lays out only the lines in
// view, so appending a run's lines costs their bytes and no layout. No wrapping; both scroll
// bars always shown; the vertical one scrolls by lines, the horizontal one by pixels over the
// widest line. Editing: caret, selection by mouse and Shift, the usual movement keys, typing and
// input-method commits, Backspace/Delete, Enter, the clipboard, undo and redo, a context menu.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "lister/pane/pane_history.h"
#include "lister/pane/pane_lines.h"
#include "lister/pane/pane_measure.h"
#include "lister/pane/pane_widths.h"

class QTextLayout;

class LinePane : public QAbstractScrollArea {
  Q_OBJECT

 public:
  using Position = PaneLines::Position;

  explicit LinePane(QWidget* parent = nullptr);
  ~LinePane() override;

  /// The lines as stored.
  const PaneLines& Lines() const { return lines_; }
  /// Number of lines: 0 for a cleared pane.
  int LineCount() const { return static_cast<int>(lines_.Count()); }
  /// Every line followed by CR LF, the bytes as they were given or typed; nothing when empty.
  std::string Bytes() const { return lines_.Bytes(); }
  /// The whole text, "\n" between lines.
  QString Text() const;
  /// Replaces the whole text (each "\n" ends a line), as one change the user can undo.
  void SetText(const QString& text);

  /// Removes every line and forgets the edits; the caret goes to the start.
  void Clear();
  /// Adds `line` (no line end in it) after the last line, as a run delivers its lines: only
  /// stored, with no other work per line. The lines so added count for the rest of the pane
  /// (its width, screen readers, the view) from the next ShowAppended, which has to come before
  /// the pane's events run or the pane is otherwise changed.
  void AppendLine(std::string_view line) { lines_.Append(line); }
  /// Takes in the lines added since the last call; the caret and selection stay where they
  /// were. The view shows them at the next Refresh, which comes at once when the last one is
  /// at least kRefreshInterval old and otherwise from a timer when that time has passed.
  void ShowAppended();
  /// AppendLine for each of `batch`'s lines, then ShowAppended.
  void AppendLines(const PaneLines& batch);
  /// Brings the scroll bars and the view up to date with the lines appended (waiting for their
  /// widths): when the view showed the end, it keeps showing it.
  void Refresh();
  /// How often, at most, appending lines repaints: a repaint of the window costs far more than
  /// appending, so a run shows its progress at this pace.
  static constexpr std::chrono::milliseconds kRefreshInterval{100};

  Position Caret() const { return caret_; }
  /// The selection's other end (the caret itself without a selection).
  Position Anchor() const { return anchor_; }
  /// Selects from `anchor` to `caret` (clamped).
  void SetSelection(Position anchor, Position caret);
  /// Replaces `from`..`to` by `text` (each "\n" ends a line) as one change the user can undo.
  void ReplaceText(Position from, Position to, const QString& text);

  // The text as screen readers count it: UTF-16 units over the whole text, one for each line
  // end. Kept in a table of line starts that is only made while accessibility is in use.
  int OffsetOf(Position p) const;
  Position PositionOfOffset(int offset) const;
  int CharacterCount() const;
  /// The place of the character at `p` in the viewport's coordinates.
  QRect CharacterRect(Position p) const;
  /// The place in the text under `point` (viewport coordinates).
  Position PositionAtPoint(QPoint point) const { return PositionAt(point); }
  /// Moves the caret to `p` (clamped); with `select` the selection's anchor stays.
  void SetCaret(Position p, bool select = false);
  /// The selected text, "\n" between lines; empty without a selection.
  QString SelectedText() const;
  /// The centre of the place before `p` in the viewport's coordinates (for a click there).
  QPoint PointOf(Position p) const;
  /// The first line in view.
  int FirstVisibleLine() const;
  /// What an input method asks about the caret's line: its text, the caret, its place.
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 signals:
  /// The view has been brought up to date with the lines appended (Refresh, or its timer): what
  /// else the window shows of a run can change now, to be drawn in the same repaint.
  void Refreshed();

 public slots:
  void SelectAll();
  void Copy() const;
  void Cut();
  void Paste();
  void Undo();
  void Redo();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  bool HasSelection() const { return caret_ != anchor_; }
  /// Replaces the selection (or nothing, at the caret) by `text` and puts the caret after it.
  void Insert(const QString& text);
  /// Replaces `from`..`to` by UTF-8 `text` as one undoable change; the caret goes after it.
  void Edit(Position from, Position to, const std::string& text);
  void EraseBackward();
  void EraseForward();
  bool Move(QKeyEvent* event);
  bool Command(QKeyEvent* event);
  /// The caret moved `steps` characters (or words) along the text, across line ends.
  Position Step(Position from, int steps, bool words) const;
  Position LineMoved(Position from, int lines) const;
  Position PositionAt(QPoint point) const;

  QString LineText(std::size_t line) const;
  int Utf16Of(std::size_t line, std::size_t byte) const;
  std::size_t ByteOf(std::size_t line, int utf16) const;
  /// The laid-out line `line` (with the input method's pre-edit text on the caret's line).
  void LayOut(QTextLayout& layout, std::size_t line) const;
  qreal XOf(Position p) const;
  qreal TextLeft() const;
  int VisibleLines() const;

  /// Update now when the last one is at least kRefreshInterval old, else from the timer.
  void RefreshSoon();
  /// Refresh with the widths measured so far; while lines are still being measured, the timer
  /// brings the rest.
  void Update();
  /// Waits for the lines being measured, before the store's bytes change.
  void Measured();
  void FontChanged();
  void Widen(std::size_t first, std::size_t last);
  void UpdateScrollBars();
  /// The horizontal bar alone, over the widest line.
  void UpdateWidth();
  void ShowCaret();
  void RestartBlink();
  /// Tells screen readers, when one listens, that `removed` at `offset` became `inserted`.
  void TellTextChanged(int offset, const QString& removed, const QString& inserted);
  /// Tells screen readers where the caret and the selection are now.
  void TellCaret();
  const std::vector<qint64>& LineStarts() const;

  PaneLines lines_;
  std::size_t shown_ = 0;  // lines the pane has taken in; those after them are only stored
  PaneHistory history_;
  PaneWidths widths_;
  PaneMeasure measure_;  // measures the lines appended; reads lines_, so it goes first
  Position caret_;
  Position anchor_;
  qreal widest_ = 0;
  qreal goalX_ = -1;  // where up and down aim, kept across short lines
  int lineHeight_ = 1;
  QString preedit_;
  int preeditCursor_ = 0;
  bool caretOn_ = false;
  QBasicTimer blink_;
  QBasicTimer refresh_;
  std::chrono::steady_clock::time_point refreshed_;
  // Offset of each line's start and of the text's end; empty until asked for, then kept in
  // step with appends and dropped on any other change.
  mutable std::vector<qint64> starts_;
  Position toldCaret_, toldAnchor_;
};
