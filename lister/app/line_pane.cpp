/*
 * Shows and edits a plain-text buffer one line at a time inside a scroll area. Lines live in
 * `lines_` as UTF-8 and are addressed by a Position made of a line and a byte. Every edit goes
 * through `history_.Apply`, which records the undo step and returns the new caret position; Widen,
 * UpdateScrollBars and SetCaret follow it. Qt's text layout counts UTF-16 units, so Utf16Of and
 * ByteOf convert for each line laid out. The vertical scroll bar counts lines and the horizontal
 * one pixels, bounded by `widest_`. AppendLines batches redraws through the `refresh_` timer, and
 * `blink_` toggles the caret.
 */
#include "lister/app/line_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 4;  // space around the text, as a plain-text edit's document margin

// Pasted text from other systems may end its lines with CR LF or CR.
QString UnixLineEnds(QString text) {
  // CR LF is replaced first; replacing lone CR first would turn each CR LF into two line ends.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

LinePane::LinePane(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  // Sets the widths, the line height and the scroll steps before anything is drawn.
  FontChanged();
}

LinePane::~LinePane() = default;

QString LinePane::Text() const { return QString::fromStdString(lines_.Text({}, lines_.End())); }

void LinePane::SetText(const QString& text) {
  anchor_ = {};
  // Going through Edit makes the replacement of the whole text one undoable step, and the caret
  // ends after the new text.
  Edit({}, lines_.End(), UnixLineEnds(text).toStdString());
}

void LinePane::Clear() {
  lines_.Clear();
  // Unlike SetText, this also drops the undo history.
  history_.Clear();
  caret_ = anchor_ = {};
  widest_ = 0;
  goalX_ = -1;
  refresh_.stop();
  // A zeroed time point lies far in the past, so the next AppendLines refreshes at once.
  refreshed_ = {};
  UpdateScrollBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
}

void LinePane::AppendLines(const PaneLines& batch) {
  if (batch.Count() == 0) return;
  const std::size_t first = lines_.Count();
  lines_.Append(batch);
  // Only the new lines are measured, so `widest_` grows without rescanning the whole buffer.
  Widen(first, lines_.Count());
  // If at least kRefreshInterval has passed since the last refresh, it refreshes now. Otherwise it
  // arms one timer for the remainder, rounded up to whole milliseconds so it cannot fire early.
  // Later batches in that window wait on the same timer.
  const auto since = std::chrono::steady_clock::now() - refreshed_;
  if (since >= kRefreshInterval) {
    Refresh();
  } else if (!refresh_.isActive()) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(kRefreshInterval - since);
    refresh_.start(static_cast<int>(wait.count()), this);
  }
}

void LinePane::Refresh() {
  refresh_.stop();
  refreshed_ = std::chrono::steady_clock::now();
  QScrollBar* bar = verticalScrollBar();
  // Checked before the range grows: a view at the bottom keeps following new lines, while a view
  // scrolled up stays where it is.
  const bool atEnd = bar->value() == bar->maximum();
  UpdateScrollBars();
  if (atEnd) bar->setValue(bar->maximum());
  viewport()->update();
}

void LinePane::SetCaret(Position p, bool select) {
  // Clamped so that a position past the text lands inside it. Without `select` the selection
  // collapses onto the caret.
  caret_ = lines_.Clamp(p);
  if (!select) anchor_ = caret_;
  ShowCaret();
}

QString LinePane::SelectedText() const {
  return QString::fromStdString(lines_.Text(anchor_, caret_));
}

QPoint LinePane::PointOf(Position p) const {
  p = lines_.Clamp(p);
  // y is the middle of the line's row, counted from the first visible line, so a line above the
  // view gets a negative y.
  const int y = (static_cast<int>(p.line) - FirstVisibleLine()) * lineHeight_ + kMargin;
  return QPoint(qRound(TextLeft() + XOf(p)), y + lineHeight_ / 2);
}

int LinePane::FirstVisibleLine() const { return verticalScrollBar()->value(); }

void LinePane::SelectAll() {
  // Anchor at the start, caret at the end; the view does not scroll.
  anchor_ = {};
  caret_ = lines_.End();
  viewport()->update();
}

void LinePane::Copy() const {
  if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

void LinePane::Cut() {
  if (!HasSelection()) return;
  Copy();
  // Deleting through Edit makes the cut undoable.
  Edit(anchor_, caret_, {});
}

void LinePane::Paste() { Insert(UnixLineEnds(QApplication::clipboard()->text())); }

void LinePane::Undo() {
  // Undo returns where to put the caret, or nothing when there is no step. The scroll bars are
  // updated first because the line count may have changed.
  if (const auto at = history_.Undo(lines_)) {
    UpdateScrollBars();
    SetCaret(*at);
  }
}

void LinePane::Redo() {
  if (const auto at = history_.Redo(lines_)) {
    UpdateScrollBars();
    SetCaret(*at);
  }
}

// --- Editing ---

void LinePane::Insert(const QString& text) {
  // Empty text with a selection still goes on and deletes the selection; empty text without one
  // does nothing.
  if (text.isEmpty() && !HasSelection()) return;
  Edit(anchor_, caret_, text.toStdString());
}

void LinePane::Edit(Position from, Position to, const std::string& text) {
  // Taken before Apply changes the lines, so Widen re-measures from the edit's earlier end down to
  // the line where it ends.
  const Position start = std::min(lines_.Clamp(from), lines_.Clamp(to));
  const Position end = history_.Apply(lines_, from, to, text);
  Widen(start.line, end.line + 1);
  UpdateScrollBars();
  // Any edit forgets the column remembered for Up and Down.
  goalX_ = -1;
  SetCaret(end);
}

void LinePane::EraseBackward() {
  if (HasSelection()) return Edit(anchor_, caret_, {});
  // Backspace takes one code point (a combining mark alone), as text editors do.
  if (caret_.byte == 0) {
    if (caret_.line > 0) Edit(Step(caret_, -1, false), caret_, {});
    return;
  }
  const int at = Utf16Of(caret_.line, caret_.byte);
  const QString line = LineText(caret_.line);
  // A surrogate pair is one code point, so both UTF-16 units go: a character outside the basic
  // plane removes two units, which is four UTF-8 bytes.
  const int back =
      at >= 2 && line[at - 1].isLowSurrogate() && line[at - 2].isHighSurrogate() ? 2 : 1;
  Edit({caret_.line, ByteOf(caret_.line, at - back)}, caret_, {});
}

void LinePane::EraseForward() {
  if (HasSelection()) return Edit(anchor_, caret_, {});
  // One cursor step forward; at a line's end that is the next line's start, so the line break is
  // deleted.
  Edit(caret_, Step(caret_, 1, false), {});
}

// Each step moves to the next or previous character or word boundary. Crossing a line end counts
// as one step, to the next line's start or the previous line's end. At either end of the text the
// remaining steps are dropped.
LinePane::Position LinePane::Step(Position from, int steps, bool words) const {
  const auto mode = words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
  for (; steps != 0; steps += steps > 0 ? -1 : 1) {
    // An empty buffer has length 0, and the line check below then stops a forward step at once.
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
    // Boundaries come from Qt's layout, so a base character with its combining marks counts as one
    // step.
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
  // goalX_ keeps the column of the first of several vertical moves, so passing through a short
  // line does not pull the caret left for good.
  const qreal x = goalX_ >= 0 ? goalX_ : XOf(from);
  // The target line is clamped: a Page Down near the end lands on the last line.
  const auto target = std::clamp<long long>(static_cast<long long>(from.line) + lines, 0,
                                            static_cast<long long>(lines_.Count()) - 1);
  QTextLayout layout;
  LayOut(layout, static_cast<std::size_t>(target));
  // The caret goes to the cursor position nearest x on the target line.
  const int at = layout.lineAt(0).xToCursor(x);
  return {static_cast<std::size_t>(target), ByteOf(static_cast<std::size_t>(target), at)};
}

LinePane::Position LinePane::PositionAt(QPoint point) const {
  if (lines_.Count() == 0) return {};
  // floor keeps points above the first row negative: with margin 4 and height 16, y = 0 gives row
  // -1. That reaches the line before the first visible one while dragging upward.
  const auto row = static_cast<long long>(std::floor(double(point.y() - kMargin) / lineHeight_));
  const auto line = static_cast<std::size_t>(std::clamp<long long>(
      FirstVisibleLine() + row, 0, static_cast<long long>(lines_.Count()) - 1));
  QTextLayout layout(LineText(line), font());
  layout.beginLayout();
  QTextLine text = layout.createLine();
  layout.endLayout();
  // x is measured from the text's left edge, which moves as the view scrolls sideways.
  const int at = text.xToCursor(point.x() - TextLeft());
  return {line, ByteOf(line, at)};
}

// --- Keys ---

void LinePane::keyPressEvent(QKeyEvent* event) {
  // Moves and commands come first. After them only printable text or a tab, typed without Control
  // or Alt, is inserted; every other key goes to the scroll area.
  if (Move(event) || Command(event)) {
    event->accept();
    return;
  }
  const QString text = event->text();
  const bool typed = !text.isEmpty() && (text.at(0).isPrint() || text == QLatin1String("\t"));
  if (!typed || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  Insert(text);
  event->accept();
}

bool LinePane::Move(QKeyEvent* event) {
  struct Binding {
    QKeySequence::StandardKey move, select;
  };
  // Move's `targets` array and its index tests (4 to 7 vertical, 6 and 7 by pages) follow this row
  // order.
  static const Binding kBindings[] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar},
      {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord},
      {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine},
      {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage},
      {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument},
  };
  for (std::size_t i = 0; i < std::size(kBindings); ++i) {
    const bool select = event->matches(kBindings[i].select);
    if (!select && !event->matches(kBindings[i].move)) continue;
    // One line of overlap: with 20 visible lines a page moves 19.
    const int page = std::max(1, VisibleLines() - 1);
    const std::size_t lineEnd = lines_.Count() ? lines_.Length(caret_.line) : 0;
    // Every target is computed, though only the matched one is used.
    const Position targets[] = {
        Step(caret_, 1, false),
        Step(caret_, -1, false),
        Step(caret_, 1, true),
        Step(caret_, -1, true),
        LineMoved(caret_, 1),
        LineMoved(caret_, -1),
        LineMoved(caret_, page),
        LineMoved(caret_, -page),
        {caret_.line, 0},
        {caret_.line, lineEnd},
        {},
        lines_.End(),
    };
    const bool vertical = i >= 4 && i <= 7;
    // The column is taken on the first vertical move and cleared by any other move.
    if (vertical && goalX_ < 0) goalX_ = XOf(caret_);
    if (!vertical) goalX_ = -1;
    // Page moves also scroll the view by a page, so the caret keeps its place on screen.
    if (i == 6 || i == 7) {
      QScrollBar* bar = verticalScrollBar();
      bar->setValue(bar->value() + (i == 6 ? page : -page));
    }
    SetCaret(targets[i], select);
    return true;
  }
  return false;
}

bool LinePane::Command(QKeyEvent* event) {
  // Checked in order, and the first match wins. Backspace is recognized by its key code alone.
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

bool LinePane::focusNextPrevChild(bool) { return false; }  // Tab is typed into the text

// --- Mouse ---

void LinePane::mousePressEvent(QMouseEvent* event) {
  // Buttons other than the left one get the scroll area's handling.
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  goalX_ = -1;
  // Shift-click extends the selection from the current anchor.
  SetCaret(PositionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void LinePane::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QPoint at = event->position().toPoint();
  // Dragging past an edge scrolls that way, one line or step per move.
  if (at.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (at.y() > viewport()->height()) {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  }
  SetCaret(PositionAt(at), true);
}

// Accepted, so the release ends here.
void LinePane::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void LinePane::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || lines_.Count() == 0) return;
  const Position at = PositionAt(event->position().toPoint());
  QTextLayout layout(LineText(at.line));
  const int u = Utf16Of(at.line, at.byte);
  // Stepping back a word from one unit past the click finds the start of the clicked word, even
  // when the click is on its first character. At the line's end it steps back from the click
  // itself.
  const int start = layout.previousCursorPosition(u + 1 > layout.text().size() ? u : u + 1,
                                                  QTextLayout::SkipWords);
  const int end = layout.nextCursorPosition(start, QTextLayout::SkipWords);
  // The selection spans the word, from anchor to caret.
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
  // Paste is enabled only when the clipboard holds text.
  const bool clip = !QApplication::clipboard()->text().isEmpty();
  add(qtText("&Undo"), &LinePane::Undo, history_.CanUndo(), QKeySequence::Undo);
  add(qtText("&Redo"), &LinePane::Redo, history_.CanRedo(), QKeySequence::Redo);
  menu.addSeparator();
  add(qtText("Cu&t"), &LinePane::Cut, HasSelection(), QKeySequence::Cut);
  add(qtText("&Copy"), &LinePane::Copy, HasSelection(), QKeySequence::Copy);
  add(qtText("&Paste"), &LinePane::Paste, clip, QKeySequence::Paste);
  // Delete is offered only with a selection, although its key also erases one character when there
  // is none.
  add(qtText("Delete"), &LinePane::EraseForward, HasSelection(), QKeySequence::Delete);
  menu.addSeparator();
  add(qtText("Select All"), &LinePane::SelectAll, !lines_.Empty(), QKeySequence::SelectAll);
  menu.exec(event->globalPos());
}

// --- Input method ---

void LinePane::inputMethodEvent(QInputMethodEvent* event) {
  // The input method may replace text around the caret. That span, given in UTF-16 units relative
  // to the caret and clamped at the line's start, becomes the selection, so the Insert below
  // overwrites it.
  if (event->replacementLength() > 0 && lines_.Count() > 0) {
    const int at = Utf16Of(caret_.line, caret_.byte) + event->replacementStart();
    const int end = at + event->replacementLength();
    anchor_ = {caret_.line, ByteOf(caret_.line, std::max(0, at))};
    caret_ = {caret_.line, ByteOf(caret_.line, std::max(0, end))};
  }
  if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    Insert(event->commitString());
  }
  // The preedit is only drawn and never stored in `lines_`. Its cursor defaults to the preedit's
  // end unless a Cursor attribute places it.
  preedit_ = event->preeditString();
  preeditCursor_ = static_cast<int>(preedit_.size());
  for (const QInputMethodEvent::Attribute& a : event->attributes()) {
    if (a.type == QInputMethodEvent::Cursor) preeditCursor_ = a.start;
  }
  ShowCaret();
  event->accept();
}

QVariant LinePane::inputMethodQuery(Qt::InputMethodQuery query) const {
  const std::size_t line = caret_.line;
  switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImFont: return font();
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImCursorRectangle: {
      // PointOf works in viewport coordinates, so the viewport's offset inside the widget is
      // added.
      const QPoint c = PointOf(caret_) + viewport()->pos();
      return QRect(c.x(), c.y() - lineHeight_ / 2, 1, lineHeight_);
    }
    case Qt::ImCursorPosition: return Utf16Of(line, caret_.byte);
    case Qt::ImAnchorPosition:
      // Positions are UTF-16 offsets within the caret's line. An anchor on another line reports
      // the caret's offset instead.
      return anchor_.line == line ? Utf16Of(line, anchor_.byte) : Utf16Of(line, caret_.byte);
    case Qt::ImSurroundingText: return LineText(line);
    case Qt::ImCurrentSelection: return SelectedText();
    // No length limit.
    case Qt::ImMaximumTextLength: return QVariant();
    default: return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// --- Drawing ---

void LinePane::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const int first = FirstVisibleLine();
  // One extra row, so that a partly shown line at the bottom is also drawn.
  const int count = VisibleLines() + 1;
  const Position from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  const qreal widest = widest_;
  QTextCharFormat selected;
  selected.setBackground(palette().brush(QPalette::Highlight));
  selected.setForeground(palette().brush(QPalette::HighlightedText));
  painter.setPen(palette().color(QPalette::Text));
  for (int row = 0; row < count; ++row) {
    const auto line = static_cast<std::size_t>(first + row);
    if (line >= lines_.Count()) break;
    QTextLayout layout;
    LayOut(layout, line);
    // A laid-out line may be wider than `widths_` measured, so `widest_` grows while painting and
    // the scroll bars are updated after the loop.
    widest_ = std::max(widest_, layout.lineAt(0).naturalTextWidth());
    QList<QTextLayout::FormatRange> ranges;
    if (HasSelection() && line >= from.line && line <= to.line) {
      const int start = line == from.line ? Utf16Of(line, from.byte) : 0;
      // Where the selection runs on to the next line, it covers one unit past this line's text,
      // which shows the selected line break.
      const int end = line == to.line ? Utf16Of(line, to.byte) : int(layout.text().size()) + 1;
      ranges.append({start, end - start, selected});
    }
    const QPointF origin(TextLeft(), kMargin + row * lineHeight_);
    layout.draw(&painter, origin, ranges);
    if (line == caret_.line && caretOn_) {
      // The preedit cursor offset places the caret inside the preedit text while the user is
      // composing.
      layout.drawCursor(&painter, origin, Utf16Of(line, caret_.byte) + preeditCursor_);
    }
  }
  if (widest_ > widest) UpdateScrollBars();  // a line drew wider than its advances add up to
  // An empty buffer has no line to lay out, so a one-pixel bar marks the caret.
  if (lines_.Count() == 0 && caretOn_) {
    painter.fillRect(QRect(qRound(TextLeft()), kMargin, 1, lineHeight_), palette().text());
  }
}

// Lays out one unwrapped line with the widget's font and the tab stop from `widths_`. The caret's
// line also shows the preedit at the caret.
void LinePane::LayOut(QTextLayout& layout, std::size_t line) const {
  layout.setText(LineText(line));
  layout.setFont(font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(widths_.TabStop());
  layout.setTextOption(option);
  if (line == caret_.line && !preedit_.isEmpty()) {
    layout.setPreeditArea(Utf16Of(line, caret_.byte), preedit_);
  }
  layout.setCacheEnabled(true);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
}

qreal LinePane::XOf(Position p) const {
  if (lines_.Count() == 0) return 0;
  QTextLayout layout;
  LayOut(layout, p.line);
  return layout.lineAt(0).cursorToX(Utf16Of(p.line, p.byte));
}

// Scrolling right moves the text left by the scroll bar's value.
qreal LinePane::TextLeft() const { return kMargin - horizontalScrollBar()->value(); }

int LinePane::VisibleLines() const {
  // Never below 1: a viewport 200 pixels high with margin 4 and line height 16 gives (200 - 8) /
  // 16 = 12.
  return std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight_);
}

QString LinePane::LineText(std::size_t line) const {
  if (line >= lines_.Count()) return {};
  // A line may be stored in two pieces; each is decoded and the results joined.
  const auto [head, tail] = lines_.Pieces(line);
  return QString::fromUtf8(head.data(), static_cast<qsizetype>(head.size())) +
         QString::fromUtf8(tail.data(), static_cast<qsizetype>(tail.size()));
}

int LinePane::Utf16Of(std::size_t line, std::size_t byte) const {
  if (line >= lines_.Count()) return 0;
  // Counts the UTF-16 units in the line's first `byte` bytes. For a line starting with a two-byte
  // character, byte 2 gives 1.
  const std::string text = lines_.Line(line).substr(0, byte);
  return static_cast<int>(
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).size());
}

std::size_t LinePane::ByteOf(std::size_t line, int utf16) const {
  // The inverse: the UTF-8 length of the first `utf16` units of the line.
  return static_cast<std::size_t>(LineText(line).left(utf16).toUtf8().size());
}

// --- State ---

void LinePane::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) FontChanged();
}

void LinePane::FontChanged() {
  widths_ = PaneWidths(font());
  const QFontMetrics metrics(font());
  // At least 1, so the row arithmetic never divides by zero.
  lineHeight_ = std::max(1, metrics.lineSpacing());
  // The vertical value is a line index, so one step is one line.
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setSingleStep(std::max(1, metrics.horizontalAdvance(QLatin1Char('x'))));
  // Reset before every line is measured again, because widths change with the font.
  widest_ = 0;
  Widen(0, lines_.Count());
  UpdateScrollBars();
  viewport()->update();
}

void LinePane::Widen(std::size_t first, std::size_t last) {
  last = std::min(last, lines_.Count());
  for (std::size_t line = first; line < last; ++line) {
    const auto [head, tail] = lines_.Pieces(line);
    widest_ = std::max(widest_, widths_.Width(head) + widths_.Width(tail));
  }
}

void LinePane::UpdateScrollBars() {
  const int rows = VisibleLines();
  QScrollBar* vertical = verticalScrollBar();
  // The last line may sit at the bottom of the view: with 100 lines and 12 rows, the top line goes
  // up to 88.
  vertical->setRange(0, std::max(0, LineCount() - rows));
  vertical->setPageStep(rows);
  QScrollBar* horizontal = horizontalScrollBar();
  const int width = viewport()->width();
  // Scrolls just far enough for the widest line plus both margins to show.
  horizontal->setRange(0, std::max(0, static_cast<int>(std::ceil(widest_)) + 2 * kMargin - width));
  horizontal->setPageStep(width);
}

void LinePane::ShowCaret() {
  UpdateScrollBars();  // lines appended since the last refresh count
  // Scroll just enough that the caret's line and place are in view.
  const int line = static_cast<int>(caret_.line);
  const int rows = VisibleLines();
  QScrollBar* vertical = verticalScrollBar();
  // Scrolls the least that brings the caret's line into view, from above or from below.
  if (line < vertical->value()) vertical->setValue(line);
  if (line >= vertical->value() + rows) vertical->setValue(line - rows + 1);
  const qreal x = XOf(caret_);
  QScrollBar* horizontal = horizontalScrollBar();
  const int width = viewport()->width() - 2 * kMargin;
  // x is measured from the line's start and compared with the width scrolled off to the left.
  if (x < horizontal->value()) horizontal->setValue(static_cast<int>(x));
  if (x > horizontal->value() + width) horizontal->setValue(static_cast<int>(x) - width);
  RestartBlink();
  viewport()->update();
}

void LinePane::RestartBlink() {
  // The caret shows at once after each move and stays off without focus. It blinks every half of
  // the system flash time; a flash time of zero or one turns blinking off.
  caretOn_ = hasFocus();
  const int period = QApplication::styleHints()->cursorFlashTime() / 2;
  if (hasFocus() && period > 0)
    blink_.start(period, this);
  else
    blink_.stop();
}

void LinePane::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartBlink();
  viewport()->update();
}

void LinePane::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  caretOn_ = false;
  viewport()->update();
}

void LinePane::timerEvent(QTimerEvent* event) {
  // Dispatches on the timer: a refresh timer redraws, a blink timer toggles the caret, and any
  // other timer goes to the base class.
  if (event->timerId() == refresh_.timerId()) return Refresh();
  if (event->timerId() != blink_.timerId()) return QAbstractScrollArea::timerEvent(event);
  caretOn_ = !caretOn_;
  viewport()->update();
}

void LinePane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

// Painting reads the scroll bars' values, so a repaint is all that scrolling needs.
void LinePane::scrollContentsBy(int, int) { viewport()->update(); }
