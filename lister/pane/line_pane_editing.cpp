// The pane's editing: the edit commands, caret movement, keys, mouse, context menu and input
// method. Drawing and the view's state are in line_pane.cpp.
#include "lister/pane/line_pane.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <iterator>

namespace {

// Pasted text from other systems may end its lines with CR LF or CR.
QString UnixLineEnds(QString text) {
  // CR LF is replaced before the lone CR, so each pair becomes a single line end rather than two:
  // "a\r\nb\rc" becomes "a\nb\nc".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

void LinePane::SetText(const QString& text) {
  anchor_ = {};
  // The whole range from the start to the end is replaced in one Edit, so the new text can be
  // undone as a single change.
  Edit({}, lines_.End(), UnixLineEnds(text).toStdString());
}

void LinePane::SelectAll() {
  // The anchor at the start and the caret at the end select everything; TellCaret reports the new
  // selection.
  anchor_ = {};
  caret_ = lines_.End();
  viewport()->update();
  TellCaret();
}

void LinePane::SetSelection(Position anchor, Position caret) {
  // The anchor is clamped here, and the caret by SetCaret, whose select flag keeps this anchor.
  anchor_ = lines_.Clamp(anchor);
  SetCaret(caret, true);
}

void LinePane::ReplaceText(Position from, Position to, const QString& text) {
  Edit(from, to, UnixLineEnds(text).toStdString());
}

void LinePane::Copy() const {
  if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

void LinePane::Cut() {
  if (!HasSelection()) return;
  // Copy comes first so the clipboard holds the text that is about to be removed. Edit accepts the
  // anchor and caret in either order.
  Copy();
  Edit(anchor_, caret_, {});
}

// With an empty clipboard and no selection, Insert makes no change.
void LinePane::Paste() { Insert(UnixLineEnds(QApplication::clipboard()->text())); }

void LinePane::Undo() {
  ShowAppended();  // lines still only stored are taken in before the text changes
  Measured();
  // The whole text is built only when a screen reader listens, because it is needed only for the
  // event.
  const QString before = QAccessible::isActive() ? Text() : QString();
  // Undo returns no position when there is nothing to undo, and then the pane is left alone.
  // Otherwise any lines may have changed, so shown_ follows the new count, the offset table is
  // dropped, and readers are told the whole text changed at offset 0.
  if (const auto at = history_.Undo(lines_)) {
    shown_ = lines_.Count();
    starts_.clear();
    if (QAccessible::isActive()) TellTextChanged(0, before, Text());
    UpdateScrollBars();
    SetCaret(*at);
  }
}

void LinePane::Redo() {
  ShowAppended();  // lines still only stored are taken in before the text changes
  Measured();
  const QString before = QAccessible::isActive() ? Text() : QString();
  // Redo follows Undo step for step, applying the change history holds forward instead.
  if (const auto at = history_.Redo(lines_)) {
    shown_ = lines_.Count();
    starts_.clear();
    if (QAccessible::isActive()) TellTextChanged(0, before, Text());
    UpdateScrollBars();
    SetCaret(*at);
  }
}

// --- Editing ---

void LinePane::Insert(const QString& text) {
  // Insert with no text and no selection is skipped, so no empty change enters the history.
  if (text.isEmpty() && !HasSelection()) return;
  Edit(anchor_, caret_, text.toStdString());
}

void LinePane::Edit(Position from, Position to, const std::string& text) {
  ShowAppended();  // lines still only stored are taken in before the text changes
  Measured();
  // start is the lower of the clamped ends, so from and to may come in either order.
  const Position start = std::min(lines_.Clamp(from), lines_.Clamp(to));
  const bool told = QAccessible::isActive();
  // The offset and the removed text describe the old text, so they are read before Apply changes
  // the store.
  const int offset = told ? OffsetOf(start) : 0;
  const QString removed = told ? QString::fromStdString(lines_.Text(from, to)) : QString();
  const Position end = history_.Apply(lines_, from, to, text);
  // An edit may add or join lines, so shown_ follows the new count and the offset table is rebuilt
  // on its next use.
  shown_ = lines_.Count();
  starts_.clear();
  if (told) TellTextChanged(offset, removed, QString::fromStdString(text));
  // Widen is given the lines from the edit's start to the one after its end, the only lines whose
  // widths can have changed.
  Widen(start.line, end.line + 1);
  UpdateScrollBars();
  // Resetting goalX_ makes the next up or down aim from the new caret rather than an old column.
  goalX_ = -1;
  SetCaret(end);
}

void LinePane::EraseBackward() {
  if (HasSelection()) return Edit(anchor_, caret_, {});
  // Backspace takes one code point (a combining mark alone), as text editors do.
  if (caret_.byte == 0) {
    // At a line's start, one step back crosses the line end, so the edit joins this line to the
    // one before it. On the first line nothing happens.
    if (caret_.line > 0) Edit(Step(caret_, -1, false), caret_, {});
    return;
  }
  const int at = Utf16Of(caret_.line, caret_.byte);
  const QString line = LineText(caret_.line);
  // One UTF-16 unit is removed, or a whole surrogate pair: with a character outside the BMP just
  // before the caret at unit 2, back is 2 and both units go.
  const int back =
      at >= 2 && line[at - 1].isLowSurrogate() && line[at - 2].isHighSurrogate() ? 2 : 1;
  Edit({caret_.line, ByteOf(caret_.line, at - back)}, caret_, {});
}

void LinePane::EraseForward() {
  if (HasSelection()) return Edit(anchor_, caret_, {});
  // The range reaches the next cursor position. At a line's end that is the next line's start,
  // which joins the lines; at the text's end Step returns the caret itself.
  Edit(caret_, Step(caret_, 1, false), {});
}

// Each step moves to the next or previous cursor or word boundary that QTextLayout finds in the
// line. Crossing a line end counts as one step, and the walk stops at either end of the text. The
// loop counts steps toward zero, whatever their sign.
LinePane::Position LinePane::Step(Position from, int steps, bool words) const {
  const auto mode = words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
  for (; steps != 0; steps += steps > 0 ? -1 : 1) {
    // For an empty store the length is 0, so no line is indexed.
    const std::size_t length = lines_.Count() ? lines_.Length(from.line) : 0;
    if (steps > 0 && from.byte >= length) {
      if (from.line + 1 >= lines_.Count()) break;
      from = {from.line + 1, 0};
      continue;
    }
    if (steps < 0 && from.byte == 0) {
      if (from.line == 0) break;
      from = {from.line - 1, lines_.Length(from.line - 1)};
      continue;
    }
    QTextLayout layout(LineText(from.line));
    const int at = Utf16Of(from.line, from.byte);
    const int to =
        steps > 0 ? layout.nextCursorPosition(at, mode) : layout.previousCursorPosition(at, mode);
    from.byte = ByteOf(from.line, to);
  }
  return from;
}

LinePane::Position LinePane::LineMoved(Position from, int lines) const {
  if (lines_.Count() == 0) return {};
  // A set goalX_ wins over the caret's own x, so passing a short line keeps the column. From x 80,
  // moving down onto a three-character line lands at its end, and moving down again aims at 80
  // once more.
  const qreal x = goalX_ >= 0 ? goalX_ : XOf(from);
  // The target line is clamped to the text, so a page move past either end stops at the first or
  // last line.
  const auto target = std::clamp<long long>(static_cast<long long>(from.line) + lines, 0,
                                            static_cast<long long>(lines_.Count()) - 1);
  QTextLayout layout;
  LayOut(layout, static_cast<std::size_t>(target));
  // Lines never wrap, so the layout's first line is the whole line.
  const int at = layout.lineAt(0).xToCursor(x);
  return {static_cast<std::size_t>(target), ByteOf(static_cast<std::size_t>(target), at)};
}

// --- Keys ---

void LinePane::keyPressEvent(QKeyEvent* event) {
  // Movement keys and commands are tried before Ctrl+Tab and typing.
  if (Move(event) || Command(event)) {
    event->accept();
    return;
  }
  // Tab and Shift+Tab move the focus on (the widget's own handling, before this); Ctrl+Tab
  // types a tab.
  if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
    Insert(QStringLiteral("\t"));
    event->accept();
    return;
  }
  const QString text = event->text();
  const bool typed = !text.isEmpty() && text.at(0).isPrint();
  // Only printable text without Ctrl or Alt is typed. Everything else goes to the base class, so
  // unhandled shortcuts still reach it.
  if (!typed || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  Insert(text);
  event->accept();
}

bool LinePane::Move(QKeyEvent* event) {
  // One row a movement key: where it takes the caret, whether it keeps the column that up and
  // down aim at across short lines, and how many pages it scrolls the view.
  struct Motion {
    QKeySequence::StandardKey move, select;
    bool keepsColumn;
    int scrollsPages;
    Position (*target)(const LinePane& pane, int page);
  };
  using K = QKeySequence;
  static const Motion kMotions[] = {
      {K::MoveToNextChar, K::SelectNextChar, false, 0,
       [](const LinePane& p, int) { return p.Step(p.caret_, 1, false); }},
      {K::MoveToPreviousChar, K::SelectPreviousChar, false, 0,
       [](const LinePane& p, int) { return p.Step(p.caret_, -1, false); }},
      {K::MoveToNextWord, K::SelectNextWord, false, 0,
       [](const LinePane& p, int) { return p.Step(p.caret_, 1, true); }},
      {K::MoveToPreviousWord, K::SelectPreviousWord, false, 0,
       [](const LinePane& p, int) { return p.Step(p.caret_, -1, true); }},
      {K::MoveToNextLine, K::SelectNextLine, true, 0,
       [](const LinePane& p, int) { return p.LineMoved(p.caret_, 1); }},
      {K::MoveToPreviousLine, K::SelectPreviousLine, true, 0,
       [](const LinePane& p, int) { return p.LineMoved(p.caret_, -1); }},
      {K::MoveToNextPage, K::SelectNextPage, true, 1,
       [](const LinePane& p, int page) { return p.LineMoved(p.caret_, page); }},
      {K::MoveToPreviousPage, K::SelectPreviousPage, true, -1,
       [](const LinePane& p, int page) { return p.LineMoved(p.caret_, -page); }},
      {K::MoveToStartOfLine, K::SelectStartOfLine, false, 0,
       [](const LinePane& p, int) {
         return Position{p.caret_.line, 0};
       }},
      {K::MoveToEndOfLine, K::SelectEndOfLine, false, 0,
       [](const LinePane& p, int) {
         return Position{p.caret_.line, p.lines_.Count() ? p.lines_.Length(p.caret_.line) : 0};
       }},
      {K::MoveToStartOfDocument, K::SelectStartOfDocument, false, 0,
       [](const LinePane&, int) { return Position{}; }},
      {K::MoveToEndOfDocument, K::SelectEndOfDocument, false, 0,
       [](const LinePane& p, int) { return p.lines_.End(); }},
  };
  // The first row whose select or move sequence matches is taken; the select sequence then decides
  // whether the anchor stays.
  const auto row = std::find_if(std::begin(kMotions), std::end(kMotions), [&](const Motion& m) {
    return event->matches(m.select) || event->matches(m.move);
  });
  if (row == std::end(kMotions)) return false;
  const bool select = event->matches(row->select);
  // A page is one line less than the view, at least 1, so a line of context stays: with 20 lines
  // visible, the caret and the view move 19.
  const int page = std::max(1, VisibleLines() - 1);
  // The target is worked out before goalX_ is set. While goalX_ is unset LineMoved uses
  // XOf(caret_), the same x it would get afterwards.
  const Position target = row->target(*this, page);
  if (!row->keepsColumn) goalX_ = -1;
  if (row->keepsColumn && goalX_ < 0) goalX_ = XOf(caret_);
  if (row->scrollsPages != 0) {
    QScrollBar* bar = verticalScrollBar();
    // Page keys scroll the view by the same number of lines the caret moves.
    bar->setValue(bar->value() + row->scrollsPages * page);
  }
  SetCaret(target, select);
  return true;
}

bool LinePane::Command(QKeyEvent* event) {
  // Enter in either form inserts a line end. Backspace is matched by its key code and Delete by
  // the standard key. The result is true when the key was handled.
  if (event->matches(QKeySequence::SelectAll))
    SelectAll();
  else if (event->matches(QKeySequence::Copy))
    Copy();
  else if (event->matches(QKeySequence::Cut))
    Cut();
  else if (event->matches(QKeySequence::Paste))
    Paste();
  else if (event->matches(QKeySequence::Undo))
    Undo();
  else if (event->matches(QKeySequence::Redo))
    Redo();
  else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
           event->matches(QKeySequence::InsertLineSeparator))
    Insert(QStringLiteral("\n"));
  else if (event->key() == Qt::Key_Backspace)
    EraseBackward();
  else if (event->matches(QKeySequence::Delete))
    EraseForward();
  else
    return false;
  return true;
}

// --- Mouse ---

void LinePane::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  goalX_ = -1;
  // Shift extends the selection from the anchor already in place; a click without it drops the
  // selection.
  SetCaret(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LinePane::mouseMoveEvent(QMouseEvent* event) {
  // Only a drag with the left button held selects. A move above or below the viewport scrolls one
  // step per move event before the caret follows the pointer.
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint at = event->position().toPoint();
  // Dragging past an edge scrolls that way, one line or step per move.
  if (at.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (at.y() > viewport()->height()) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  }
  SetCaret(PositionAt(at), true);
}

// Accepting the release keeps it from passing on to the parent widget.
void LinePane::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void LinePane::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || lines_.Count() == 0) return;
  const Position at = PositionAt(event->position().toPoint());
  QTextLayout layout(LineText(at.line));
  const int u = Utf16Of(at.line, at.byte);
  // Looking back from u + 1 finds the start of the word under the click, even when the click is on
  // its first character. At the line's end u + 1 would run past the text, so u is used.
  const int start = layout.previousCursorPosition(u + 1 > layout.text().size() ? u : u + 1,
                                                  QTextLayout::SkipWords);
  const int end = layout.nextCursorPosition(start, QTextLayout::SkipWords);
  // The anchor goes at the word's start and the caret at the next word boundary after it.
  anchor_ = {at.line, ByteOf(at.line, start)};
  caret_ = {at.line, ByteOf(at.line, end)};
  ShowCaret();
}

void LinePane::contextMenuEvent(QContextMenuEvent* event) {
  // The entries of Qt's own edit menus, so Qt's translations name them.
  const auto qtText = [](const char* text) {
    return QCoreApplication::translate("QLineEdit", text);
  };
  QMenu menu(this);
  const auto add = [&](const QString& text, auto slot, bool enabled,
                       QKeySequence::StandardKey key) {
    QAction* action = menu.addAction(text, this, slot);
    action->setEnabled(enabled);
    action->setShortcut(key);
  };
  // Paste is offered only when the clipboard holds text. Undo and Redo follow the history, Cut,
  // Copy and Delete need a selection, and Select All needs a line.
  const bool clip = !QApplication::clipboard()->text().isEmpty();
  add(qtText("&Undo"), &LinePane::Undo, history_.CanUndo(), QKeySequence::Undo);
  add(qtText("&Redo"), &LinePane::Redo, history_.CanRedo(), QKeySequence::Redo);
  menu.addSeparator();
  add(qtText("Cu&t"), &LinePane::Cut, HasSelection(), QKeySequence::Cut);
  add(qtText("&Copy"), &LinePane::Copy, HasSelection(), QKeySequence::Copy);
  add(qtText("&Paste"), &LinePane::Paste, clip, QKeySequence::Paste);
  add(qtText("Delete"), &LinePane::EraseForward, HasSelection(), QKeySequence::Delete);
  menu.addSeparator();
  add(qtText("Select All"), &LinePane::SelectAll, !lines_.Empty(), QKeySequence::SelectAll);
  // What others gave the pane (the find bar's 查找).
  if (!actions().isEmpty()) menu.addSeparator();
  // Actions other code has added to the widget follow the edit entries.
  menu.addActions(actions());
  menu.exec(event->globalPos());
}

// --- Input method ---

void LinePane::inputMethodEvent(QInputMethodEvent* event) {
  // The replacement range is given in UTF-16 units relative to the caret on its line. It becomes a
  // selection, clamped at 0, so that Insert replaces it with the commit string.
  if (event->replacementLength() > 0 && lines_.Count() > 0) {
    const int at = Utf16Of(caret_.line, caret_.byte) + event->replacementStart();
    const int end = at + event->replacementLength();
    anchor_ = {caret_.line, ByteOf(caret_.line, std::max(0, at))};
    caret_ = {caret_.line, ByteOf(caret_.line, std::max(0, end))};
  }
  // An empty commit with a replacement range still goes to Insert, which then deletes the replaced
  // span.
  if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    Insert(event->commitString());
  }
  // The pre-edit text is never stored in the lines; LayOut draws it on the caret's line. Its
  // cursor defaults to the end unless a Cursor attribute places it.
  preedit_ = event->preeditString();
  preeditCursor_ = static_cast<int>(preedit_.size());
  for (const QInputMethodEvent::Attribute& a : event->attributes()) {
    if (a.type == QInputMethodEvent::Cursor) preeditCursor_ = a.start;
  }
  ShowCaret();
  event->accept();
}

QVariant LinePane::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Every answer is about the caret's line only, with positions in UTF-16 units within it. An
  // anchor on another line is reported as the caret, so the input method sees no selection that
  // spans lines.
  const std::size_t line = caret_.line;
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImFont: return font();
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImCursorRectangle: {
      // PointOf gives viewport coordinates; adding the viewport's position turns them into the
      // widget's coordinates.
      const QPoint c = PointOf(caret_) + viewport()->pos();
      return QRect(c.x(), c.y() - lineHeight_ / 2, 1, lineHeight_);
    }
    case Qt::ImCursorPosition: return Utf16Of(line, caret_.byte);
    case Qt::ImAnchorPosition:
      return anchor_.line == line ? Utf16Of(line, anchor_.byte) : Utf16Of(line, caret_.byte);
    case Qt::ImSurroundingText: return LineText(line);
    case Qt::ImCurrentSelection: return SelectedText();
    case Qt::ImMaximumTextLength: return QVariant();
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}
