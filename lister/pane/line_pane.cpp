/*
 * A scroll area that draws lines held in `lines_`, one scroll step per line, laying out each
 * visible line with QTextLayout at paint time. Appended lines are handed to `measure_` for width
 * measuring, and the view refreshes at most once per kRefreshInterval, staying pinned to the end
 * when it was there. Positions are a line and a UTF-8 byte offset, converted to QTextLayout's
 * UTF-16 indices by Utf16Of and ByteOf. The refresh and caret-blink timers share timerEvent. The
 * horizontal range follows `widest_`, which only grows until Clear or a font change. It takes
 * measured widths, widths found by Widen, and widths met while painting.
 */
#include "lister/pane/line_pane.h"

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "lister/pane/line_pane_accessible.h"

namespace {

constexpr int kMargin = 4;  // space around the text, as a plain-text edit's document margin

}  // namespace

// `measure_` starts with the current font; FontChanged then sets everything else that depends on
// it.
LinePane::LinePane(QWidget* parent) : QAbstractScrollArea(parent), measure_(font()) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  FontChanged();
  LinePaneAccessible::Install();
}

LinePane::~LinePane() = default;

// The text runs from the default position to the store's end.
QString LinePane::Text() const { return QString::fromStdString(lines_.Text({}, lines_.End())); }

void LinePane::Clear() {
  // The removed text is captured before clearing, and only when an accessibility client listens,
  // since only that client is told of it.
  const QString removed = QAccessible::isActive() ? Text() : QString();
  measure_.Reset();
  lines_.Clear();
  shown_ = 0;
  starts_.clear();
  history_.Clear();
  caret_ = anchor_ = {};
  widest_ = 0;
  goalX_ = -1;
  refresh_.stop();
  // Resetting `refreshed_` to the clock's epoch makes the next RefreshSoon update at once.
  refreshed_ = {};
  UpdateScrollBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
  if (!removed.isEmpty()) TellTextChanged(0, removed, {});
  TellCaret();
}

void LinePane::AppendLines(const PaneLines& batch) {
  lines_.Append(batch);
  ShowAppended();
}

void LinePane::ShowAppended() {
  const std::size_t first = std::min(shown_, lines_.Count());
  shown_ = lines_.Count();
  if (first == shown_) return;
  for (std::size_t line = first; line < shown_; ++line) measure_.Add(lines_.Pieces(line));
  measure_.Submit();
  if (QAccessible::isActive()) {
    // The table of line starts may already reach past the lines taken in: it is made from the
    // store, which holds them, so the end of the text before them is where the first starts.
    const int end =
        first > 0 ? static_cast<int>(std::min<qint64>(LineStarts()[first] - 1, INT_MAX)) : 0;
    QString added = first > 0 ? QStringLiteral("\n") : QString();
    added += QString::fromStdString(lines_.Text({first, 0}, lines_.End()));
    TellTextChanged(end, {}, added);
  } else {
    starts_.clear();
  }
  RefreshSoon();
}

void LinePane::RefreshSoon() {
  // If the last refresh is older than the interval, update now. Otherwise one timer is armed for
  // the remainder, rounded up to whole milliseconds. A running timer is left alone, so a burst of
  // appends yields one update.
  const auto since = std::chrono::steady_clock::now() - refreshed_;
  if (since >= kRefreshInterval) return Update();
  if (!refresh_.isActive()) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(kRefreshInterval - since);
    refresh_.start(static_cast<int>(wait.count()), this);
  }
}

void LinePane::Refresh() {
  // Waits for the measuring to finish, so every appended line's width counts before the update.
  Measured();
  Update();
}

void LinePane::Update() {
  refresh_.stop();
  refreshed_ = std::chrono::steady_clock::now();
  QScrollBar* bar = verticalScrollBar();
  // `atEnd` is taken before the range changes, so a view that followed the end keeps following it
  // as lines arrive.
  const bool atEnd = bar->value() == bar->maximum();
  UpdateScrollBars();
  if (atEnd) bar->setValue(bar->maximum());
  viewport()->update();
  // The widths of the last lines come once they are measured.
  if (measure_.Busy()) refresh_.start(static_cast<int>(kRefreshInterval.count()), this);
  emit Refreshed();
}

void LinePane::Measured() {
  measure_.Wait();
  widest_ = std::max(widest_, measure_.Widest());
}

void LinePane::SetCaret(Position p, bool select) {
  // The caret is clamped into the store. Without `select`, the anchor follows it and the selection
  // collapses.
  caret_ = lines_.Clamp(p);
  if (!select) anchor_ = caret_;
  ShowCaret();
}

QString LinePane::SelectedText() const {
  return QString::fromStdString(lines_.Text(anchor_, caret_));
}

QPoint LinePane::PointOf(Position p) const {
  p = lines_.Clamp(p);
  const int y = (static_cast<int>(p.line) - FirstVisibleLine()) * lineHeight_ + kMargin;
  return QPoint(qRound(TextLeft() + XOf(p)), y + lineHeight_ / 2);
}

int LinePane::FirstVisibleLine() const { return verticalScrollBar()->value(); }

// --- Drawing ---

void LinePane::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const int first = FirstVisibleLine();
  // One extra row covers the partly visible row at the bottom.
  const int count = VisibleLines() + 1;
  const Position from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  // The width before painting is kept to detect growth found while laying out.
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
    widest_ = std::max(widest_, layout.lineAt(0).naturalTextWidth());
    QList<QTextLayout::FormatRange> ranges;
    if (HasSelection() && line >= from.line && line <= to.line) {
      const int start = line == from.line ? Utf16Of(line, from.byte) : 0;
      // On lines the selection continues past, the range runs one past the text's length.
      const int end = line == to.line ? Utf16Of(line, to.byte) : int(layout.text().size()) + 1;
      ranges.append({start, end - start, selected});
    }
    const QPointF origin(TextLeft(), kMargin + row * lineHeight_);
    layout.draw(&painter, origin, ranges);
    if (line == caret_.line && caretOn_) {
      // `preeditCursor_` shifts the drawn caret within text that the input method is still
      // composing.
      layout.drawCursor(&painter, origin, Utf16Of(line, caret_.byte) + preeditCursor_);
    }
  }
  // A line drew wider than its advances add up to, or than measured so far: the lines below the
  // vertical bar's range are the next refresh's.
  if (widest_ > widest) UpdateWidth();
  // An empty store has no layout to draw a cursor, so a one-pixel caret is painted at the first
  // row.
  if (lines_.Count() == 0 && caretOn_) {
    painter.fillRect(QRect(qRound(TextLeft()), kMargin, 1, lineHeight_), palette().text());
  }
}

// Exactly one unwrapped line is created, so lineAt(0) is the whole line. Tab stops come from
// `widths_`, and preedit text is inserted only on the caret's line, at the caret.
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

// The result is relative to the start of the text; callers add TextLeft.
qreal LinePane::XOf(Position p) const {
  if (lines_.Count() == 0) return 0;
  QTextLayout layout;
  LayOut(layout, p.line);
  return layout.lineAt(0).cursorToX(Utf16Of(p.line, p.byte));
}

LinePane::Position LinePane::PositionAt(QPoint point) const {
  if (lines_.Count() == 0) return {};
  // Flooring sends points above the first row to row -1 or less. For example, y 2 with margin 4
  // and height 16 gives -1, and the clamp then keeps the line within 0..Count-1.
  const auto row = static_cast<long long>(std::floor(double(point.y() - kMargin) / lineHeight_));
  const auto line = static_cast<std::size_t>(std::clamp<long long>(
      FirstVisibleLine() + row, 0, static_cast<long long>(lines_.Count()) - 1));
  QTextLayout layout(LineText(line), font());
  layout.beginLayout();
  QTextLine text = layout.createLine();
  layout.endLayout();
  const int at = text.xToCursor(point.x() - TextLeft());
  return {line, ByteOf(line, at)};
}

// Subtracting the horizontal scroll value moves the text left as the view scrolls right.
qreal LinePane::TextLeft() const { return kMargin - horizontalScrollBar()->value(); }

int LinePane::VisibleLines() const {
  // At least one row counts even when the viewport is smaller than its margins. For example, a
  // height of 100 with line height 16 gives 92/16 = 5.
  return std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight_);
}

QString LinePane::LineText(std::size_t line) const {
  if (line >= lines_.Count()) return {};
  // A stored line may come in two pieces; they are decoded and joined into one string.
  const auto [head, tail] = lines_.Pieces(line);
  return QString::fromUtf8(head.data(), static_cast<qsizetype>(head.size())) +
         QString::fromUtf8(tail.data(), static_cast<qsizetype>(tail.size()));
}

int LinePane::Utf16Of(std::size_t line, std::size_t byte) const {
  if (line >= lines_.Count()) return 0;
  // The UTF-8 prefix is converted to count UTF-16 units. For example, "aé" up to byte 3 gives 2.
  const std::string text = lines_.Line(line).substr(0, byte);
  return static_cast<int>(
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).size());
}

std::size_t LinePane::ByteOf(std::size_t line, int utf16) const {
  // This is the inverse of Utf16Of: the first `utf16` units are re-encoded and their UTF-8 bytes
  // counted, so 2 units of "aé" give 3.
  return static_cast<std::size_t>(LineText(line).left(utf16).toUtf8().size());
}

// --- State ---

void LinePane::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) FontChanged();
}

void LinePane::FontChanged() {
  measure_.Reset(font());
  widths_ = PaneWidths(font());
  const QFontMetrics metrics(font());
  // The line height is at least 1, so the divisions by it in VisibleLines and PositionAt never
  // divide by zero.
  lineHeight_ = std::max(1, metrics.lineSpacing());
  // A vertical step is one line, since the vertical value is the first visible line's index.
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setSingleStep(std::max(1, metrics.horizontalAdvance(QLatin1Char('x'))));
  // After the reset, Widen measures every stored line at once with the new font.
  widest_ = 0;
  Widen(0, lines_.Count());
  UpdateScrollBars();
  viewport()->update();
}

void LinePane::Widen(std::size_t first, std::size_t last) {
  last = std::min(last, lines_.Count());
  PaneWidths::InTurn measure(widths_);
  // Lines are measured in turn over [first, last), with `last` clamped to the store.
  for (std::size_t line = first; line < last; ++line) {
    widest_ = std::max(widest_, measure.Width(lines_.Pieces(line)));
  }
}

void LinePane::UpdateScrollBars() {
  const int rows = VisibleLines();
  QScrollBar* vertical = verticalScrollBar();
  // The maximum is the line count minus the visible rows. For example, 100 lines and 20 rows give
  // 0..80, and fewer lines than rows give 0.
  vertical->setRange(0, std::max(0, LineCount() - rows));
  vertical->setPageStep(rows);
  UpdateWidth();
}

void LinePane::UpdateWidth() {
  widest_ = std::max(widest_, measure_.Widest());
  QScrollBar* horizontal = horizontalScrollBar();
  const int width = viewport()->width();
  // For example, a widest line of 530.2 rounds up to 531, plus 8 for margins minus a width of 500,
  // giving a range of 0..39.
  horizontal->setRange(0, std::max(0, static_cast<int>(std::ceil(widest_)) + 2 * kMargin - width));
  horizontal->setPageStep(width);
}

void LinePane::ShowCaret() {
  UpdateScrollBars();  // lines appended since the last refresh count
  // Scroll just enough that the caret's line and place are in view.
  const int line = static_cast<int>(caret_.line);
  const int rows = VisibleLines();
  QScrollBar* vertical = verticalScrollBar();
  if (line < vertical->value()) vertical->setValue(line);
  if (line >= vertical->value() + rows) vertical->setValue(line - rows + 1);
  const qreal x = XOf(caret_);
  QScrollBar* horizontal = horizontalScrollBar();
  const int width = viewport()->width() - 2 * kMargin;
  // `x` is measured from the text start, so it is compared directly with the scroll value. The
  // usable width leaves out both margins.
  if (x < horizontal->value()) horizontal->setValue(static_cast<int>(x));
  if (x > horizontal->value() + width) horizontal->setValue(static_cast<int>(x) - width);
  RestartBlink();
  viewport()->update();
  TellCaret();
}

void LinePane::RestartBlink() {
  // The caret shows at once on restart, but only with focus. The period is half the platform flash
  // time, and a flash time of 0 leaves the caret steady.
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
  // Both timers arrive here. The refresh timer goes back through RefreshSoon; any other unknown
  // timer goes to the base class.
  if (event->timerId() == refresh_.timerId()) return RefreshSoon();
  if (event->timerId() != blink_.timerId()) return QAbstractScrollArea::timerEvent(event);
  caretOn_ = !caretOn_;
  viewport()->update();
}

void LinePane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

// Painting reads the scroll values directly, so a scroll only needs a full repaint rather than a
// pixel shift.
void LinePane::scrollContentsBy(int, int) { viewport()->update(); }
