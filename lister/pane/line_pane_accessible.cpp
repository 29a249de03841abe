// The pane as screen readers see it: its accessible interface, and the pane's side of it (the
// offsets of the whole text and the events that tell of changes).
#include "lister/pane/line_pane_accessible.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <mutex>

#include "lister/pane/line_pane.h"

namespace {

QAccessibleInterface* MakeInterface(const QString& key, QObject* object) {
  if (key == QLatin1String("LinePane")) {
    if (auto* pane = qobject_cast<LinePane*>(object)) return new LinePaneAccessible(pane);
  }
  return nullptr;
}

qint64 Utf16Length(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).size();
}

}  // namespace

// --- The pane's offsets and events ---

const std::vector<qint64>& LinePane::LineStarts() const {
  // The table grows on demand: the first call seeds offset 0, and each later call adds entries
  // only for lines counted since, so after appends the cost is just the new lines. For lines "ab"
  // and "c" the table is 0, 3, 5.
  if (starts_.empty()) starts_.push_back(0);
  // Each entry past the first is where the next line would start: one unit after a line's end.
  for (std::size_t line = starts_.size() - 1; line < lines_.Count(); ++line) {
    const auto [head, tail] = lines_.Pieces(line);
    // A line's UTF-16 length is summed over both pieces the store gives for it, plus one unit for
    // its line end.
    starts_.push_back(starts_.back() + Utf16Length(head) + Utf16Length(tail) + 1);
  }
  return starts_;
}

// The last entry counts a line end after the last line too, so one is taken off: "ab","c" gives 5
// - 1 = 4, the length of "ab\nc". The clamp keeps a huge text within Qt's int offsets.
int LinePane::CharacterCount() const {
  if (lines_.Count() == 0) return 0;
  return static_cast<int>(std::min<qint64>(LineStarts().back() - 1, INT_MAX));
}

// The offset is the line's start plus the UTF-16 units before the byte; clamping first keeps the
// index into the table and the line in range. For "ab","c", position (1,1) gives 3 + 1 = 4.
int LinePane::OffsetOf(Position p) const {
  if (lines_.Count() == 0) return 0;
  p = lines_.Clamp(p);
  return static_cast<int>(
      std::min<qint64>(LineStarts()[p.line] + Utf16Of(p.line, p.byte), INT_MAX));
}

LinePane::Position LinePane::PositionOfOffset(int offset) const {
  if (lines_.Count() == 0 || offset <= 0) return {};
  const std::vector<qint64>& starts = LineStarts();
  // The last line that starts at or before the offset.
  const auto after = std::upper_bound(starts.begin(), starts.end() - 1, qint64{offset});
  const auto line = static_cast<std::size_t>(after - starts.begin() - 1);
  const int within = static_cast<int>(offset - starts[line]);
  return lines_.Clamp({line, ByteOf(line, within)});
}

// The rectangle runs from the point before p to the point before the next byte and is at least one
// pixel wide, so at a line's end it is a thin bar. It is one line high and centred on PointOf's y,
// which is a line's middle.
QRect LinePane::CharacterRect(Position p) const {
  if (lines_.Count() == 0) return {};
  p = lines_.Clamp(p);
  const QPoint at = PointOf(p);
  const Position next = {p.line, std::min(p.byte + 1, lines_.Length(p.line))};
  const int width = std::max(1, PointOf(next).x() - at.x());
  return QRect(at.x(), at.y() - lineHeight_ / 2, width, lineHeight_);
}

// One event of the matching kind goes out, and nothing at all when both strings are empty or no
// accessibility client is active.
void LinePane::TellTextChanged(int offset, const QString& removed, const QString& inserted) {
  if (!QAccessible::isActive()) return;
  if (!removed.isEmpty() && !inserted.isEmpty()) {
    QAccessibleTextUpdateEvent event(this, offset, removed, inserted);
    QAccessible::updateAccessibility(&event);
  } else if (!removed.isEmpty()) {
    QAccessibleTextRemoveEvent event(this, offset, removed);
    QAccessible::updateAccessibility(&event);
  } else if (!inserted.isEmpty()) {
    QAccessibleTextInsertEvent event(this, offset, inserted);
    QAccessible::updateAccessibility(&event);
  }
}

// toldCaret_ and toldAnchor_ hold what was last announced, so a call with nothing moved sends no
// event.
void LinePane::TellCaret() {
  if (!QAccessible::isActive()) return;
  if (caret_ != toldCaret_ || anchor_ != toldAnchor_) {
    // The cursor event goes out on any change. A selection event, ordered low to high, goes out
    // only when the anchor moved or text is selected.
    const bool selectionMoved = anchor_ != toldAnchor_ || HasSelection();
    toldCaret_ = caret_;
    toldAnchor_ = anchor_;
    QAccessibleTextCursorEvent cursor(this, OffsetOf(caret_));
    QAccessible::updateAccessibility(&cursor);
    if (selectionMoved) {
      QAccessibleTextSelectionEvent selection(this, OffsetOf(std::min(anchor_, caret_)),
                                              OffsetOf(std::max(anchor_, caret_)));
      QAccessible::updateAccessibility(&selection);
    }
  }
}

// --- The interface ---

LinePaneAccessible::LinePaneAccessible(LinePane* pane)
    : QAccessibleWidget(pane, QAccessible::EditableText) {}

// call_once registers the factory a single time, however many panes are made or threads call this.
void LinePaneAccessible::Install() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(MakeInterface); });
}

int LinePaneAccessible::OffsetOf(const LinePane* pane, PaneLines::Position p) {
  return pane->OffsetOf(p);
}

// The cast holds because MakeInterface makes this interface only for a LinePane.
LinePane* LinePaneAccessible::Pane() const { return static_cast<LinePane*>(widget()); }

PaneLines::Position LinePaneAccessible::PositionOf(int offset) const {
  return Pane()->PositionOfOffset(offset);
}

// The text and editable-text interfaces are this object itself; any other type is answered by the
// widget base.
void* LinePaneAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) {
    return static_cast<QAccessibleEditableTextInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State LinePaneAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  s.editable = true;
  s.multiLine = true;
  s.selectableText = true;
  return s;
}

QString LinePaneAccessible::text(QAccessible::Text t) const {
  // The value is the text itself; a screen reader reads it through the text interface.
  if (t == QAccessible::Value) return Pane()->Text();
  return QAccessibleWidget::text(t);
}

// There is at most one selection, index 0. Any other index, or no selection, reports the empty
// range 0..0.
void LinePaneAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  const LinePane* pane = Pane();
  if (selectionIndex != 0 || pane->Caret() == pane->Anchor()) return;
  *startOffset = pane->OffsetOf(std::min(pane->Caret(), pane->Anchor()));
  *endOffset = pane->OffsetOf(std::max(pane->Caret(), pane->Anchor()));
}

int LinePaneAccessible::selectionCount() const {
  return Pane()->Caret() == Pane()->Anchor() ? 0 : 1;
}

void LinePaneAccessible::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

// Putting the caret where it already is, without select, brings the anchor to it, which empties
// the selection.
void LinePaneAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) Pane()->SetCaret(Pane()->Caret());
}

void LinePaneAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  // Offsets become positions here; SetSelection clamps both ends.
  Pane()->SetSelection(PositionOf(startOffset), PositionOf(endOffset));
}

int LinePaneAccessible::cursorPosition() const { return Pane()->OffsetOf(Pane()->Caret()); }

void LinePaneAccessible::setCursorPosition(int position) { Pane()->SetCaret(PositionOf(position)); }

QString LinePaneAccessible::text(int startOffset, int endOffset) const {
  const auto& lines = Pane()->Lines();
  return QString::fromStdString(lines.Text(PositionOf(startOffset), PositionOf(endOffset)));
}

QString LinePaneAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
  // Lines come straight from the store: the default would search the whole text for breaks.
  if (boundaryType != QAccessible::LineBoundary) {
    return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
  }
  const LinePane* pane = Pane();
  if (pane->LineCount() == 0) {
    *startOffset = *endOffset = 0;
    return {};
  }
  // Only the line holding the offset is read. Its end offset moves past the line end except on the
  // last line, which has none. For "ab","c", offset 1 gives 0..3 and "ab\n".
  const std::size_t line = PositionOf(offset).line;
  *startOffset = pane->OffsetOf({line, 0});
  *endOffset = pane->OffsetOf({line, pane->Lines().Length(line)});
  QString text = QString::fromStdString(pane->Lines().Line(line));
  if (line + 1 < pane->Lines().Count()) {
    text += QLatin1Char('\n');  // a line includes its end, as in other text widgets
    ++*endOffset;
  }
  return text;
}

int LinePaneAccessible::characterCount() const { return Pane()->CharacterCount(); }

// CharacterRect is null only for an empty pane. Otherwise its viewport point is mapped to screen
// coordinates, which the interface reports.
QRect LinePaneAccessible::characterRect(int offset) const {
  const QRect local = Pane()->CharacterRect(PositionOf(offset));
  if (local.isNull()) return {};
  return QRect(Pane()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int LinePaneAccessible::offsetAtPoint(const QPoint& point) const {
  // This is the reverse of characterRect: the screen point is mapped into the viewport, then to
  // the nearest place in the text.
  const QPoint local = Pane()->viewport()->mapFromGlobal(point);
  return Pane()->OffsetOf(Pane()->PositionAtPoint(local));
}

void LinePaneAccessible::scrollToSubstring(int startIndex, int endIndex) {
  // The span is selected, with the end offset becoming the caret.
  Pane()->SetSelection(PositionOf(startIndex), PositionOf(endIndex));
}

// The pane has no text attributes: an empty string over a zero-length run at the offset.
QString LinePaneAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = offset;
  return {};
}

// Each edit goes through ReplaceText, so it is one undoable change, and screen readers hear of it
// through TellTextChanged.
void LinePaneAccessible::deleteText(int startOffset, int endOffset) {
  Pane()->ReplaceText(PositionOf(startOffset), PositionOf(endOffset), {});
}

void LinePaneAccessible::insertText(int offset, const QString& text) {
  // An insertion is a replacement of the empty range at the offset.
  const PaneLines::Position at = PositionOf(offset);
  Pane()->ReplaceText(at, at, text);
}

void LinePaneAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  Pane()->ReplaceText(PositionOf(startOffset), PositionOf(endOffset), text);
}
