/*
 * The find bar's widget builds its field, buttons and count label. It wires Ctrl+F, F3, Shift+F3
 * and the buttons to Open, Next, Previous and Close, and hands each search to the FindTarget,
 * which reports back through ShowResult and ShowProgress. An event filter claims Esc and Enter in
 * the field ahead of window shortcuts, and keyPressEvent acts on them. Emptying the field or
 * closing the bar stops the target and clears the count.
 */
#include "lister/pane/find_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

// The open action is parented to the tab, not the bar, so it belongs to the tab even while the bar
// is hidden.
FindBar::FindBar(FindTarget* target, QWidget* tab)
    : QWidget(tab),
      target_(target),
      open_(new QAction(QStringLiteral("查找"), tab)),
      field_(new QLineEdit(this)),
      previous_(new QToolButton(this)),
      next_(new QToolButton(this)),
      count_(new QLabel(this)) {
  setObjectName("FindBar");
  field_->setObjectName("FindText");
  field_->setPlaceholderText(QStringLiteral("查找"));
  field_->setAccessibleName(QStringLiteral("查找"));
  previous_->setObjectName("FindPrevious");
  previous_->setText(QStringLiteral("上一个"));
  previous_->setToolTip(QStringLiteral("上一个 (Shift+Enter, Shift+F3)"));
  next_->setObjectName("FindNext");
  next_->setText(QStringLiteral("下一个"));
  next_->setToolTip(QStringLiteral("下一个 (Enter, F3)"));
  count_->setObjectName("FindCount");
  auto* close = new QToolButton(this);
  close->setObjectName("FindClose");
  close->setText(QStringLiteral("关闭"));
  close->setToolTip(QStringLiteral("关闭 (Esc)"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  row->addWidget(field_, 1);
  row->addWidget(previous_);
  row->addWidget(next_);
  row->addWidget(count_);
  row->addWidget(close);

  open_->setShortcut(QKeySequence::Find);
  // WidgetWithChildrenShortcut makes Ctrl+F fire while the focus is anywhere inside the tab,
  // including in the hidden bar's absence.
  open_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  tab->addAction(open_);
  connect(open_, &QAction::triggered, this, &FindBar::Open);
  // F3 and Shift+F3 anywhere in the tab, once something was looked for.
  auto* again = new QShortcut(QKeySequence(Qt::Key_F3), tab, nullptr, nullptr,
                              Qt::WidgetWithChildrenShortcut);
  connect(again, &QShortcut::activated, this, &FindBar::Next);
  auto* back = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), tab, nullptr, nullptr,
                             Qt::WidgetWithChildrenShortcut);
  connect(back, &QShortcut::activated, this, &FindBar::Previous);
  connect(previous_, &QToolButton::clicked, this, &FindBar::Previous);
  connect(next_, &QToolButton::clicked, this, &FindBar::Next);
  connect(close, &QToolButton::clicked, this, &FindBar::Close);
  // Typing searches at once, from where the last match was.
  connect(field_, &QLineEdit::textEdited, this, [this] { Search(false); });
  // The filter sees the field's ShortcutOverride events; see eventFilter.
  field_->installEventFilter(this);
  // The bar starts hidden; only Open shows it.
  hide();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  // Esc and Enter in the field are the bar's, before any shortcut of the window's (Esc stops a
  // run elsewhere in the window).
  if (watched == field_ && event->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Accepting ShortcutOverride makes Qt deliver the key as a key press instead of firing a
      // shortcut that shares it. Returning true ends handling of the override event.
      event->accept();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QString FindBar::CountText() const { return count_->text(); }

void FindBar::Open() {
  show();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void FindBar::Close() {
  // The target is stopped before the bar hides, so its matches are dropped even when nothing has
  // the focus to return to.
  target_->Stop();
  count_->clear();
  hide();
  // The focus goes back to what was searched.
  if (QWidget* searched = target_->Searched()) searched->setFocus(Qt::OtherFocusReason);
}

void FindBar::Next() { Search(false); }

void FindBar::Previous() { Search(true); }

void FindBar::Search(bool backward) {
  // An empty field stops the search instead of searching, so F3 with nothing typed only clears the
  // count.
  if (field_->text().isEmpty()) {
    target_->Stop();
    count_->clear();
    return;
  }
  // The target decides whether this is a fresh search or a step to the adjacent match.
  target_->Find(field_->text(), backward);
}

void FindBar::ShowResult(int active, int count) {
  // With count 0 the label reads "无匹配" whatever `active` is; otherwise, for example, active 3 of
  // 120 shows "3/120".
  count_->setText(count == 0 ? QStringLiteral("无匹配") : QString("%1/%2").arg(active).arg(count));
}

void FindBar::ShowProgress(int percent) {
  count_->setText(QString::fromUtf8("查找中 %1%").arg(percent));
}

void FindBar::keyPressEvent(QKeyEvent* event) {
  // Shift with Enter searches backward, matching the Shift+F3 shortcut.
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Search(shift); return;
    case Qt::Key_Escape: Close(); return;
    // Other keys go to QWidget's default handling.
    default: QWidget::keyPressEvent(event);
  }
}
