#include "tests/extractor/gui_support.h"

#include <QApplication>
#include <QMessageBox>
#include <QTreeWidget>

#include "extractor/app/cextractordlg.h"
#include "platform/volumes.h"

namespace gui_support {

ModalDriver::ModalDriver() {
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  timer_.start(20);
}

void ModalDriver::Tick() {
  QWidget* w = QApplication::activePopupWidget();
  if (!w) w = QApplication::activeModalWidget();
  if (!w || !w->isVisible() || w == last_) return;
  // A window already answered may be the active one again for a moment while it closes (the
  // save dialog once its question is gone): it takes no step of its own.
  for (const QPointer<QWidget>& done : answered_) {
    if (done == w) return;
  }
  last_ = w;
  answered_.push_back(w);
  if (steps_.empty()) {
    QString text;
    if (auto* box = qobject_cast<QMessageBox*>(w)) text = " \"" + box->text() + "\"";
    failures_ << QStringLiteral("window with no step left: ") + w->metaObject()->className() + text;
    w->close();  // so that the test goes on to report it instead of waiting forever
    return;
  }
  // Run from the event queue, not from the timer: a step that opens a nested modal window
  // (a question inside the save dialog) must leave the timer free to answer it.
  QMetaObject::invokeMethod(
      &timer_,
      [this, step = std::move(steps_.front()), target = QPointer<QWidget>(w)]() mutable {
        if (target) {
          step(target);
        } else {
          // The window went before its step could run: the step is still the next window's.
          steps_.push_front(std::move(step));
          last_ = nullptr;
        }
        --queued_;
      },
      Qt::QueuedConnection);
  steps_.pop_front();
  ++queued_;
}

QTreeWidgetItem* ChildNamed(const QTreeWidgetItem* item, const std::string& name) {
  for (int i = 0; item && i < item->childCount(); ++i) {
    QTreeWidgetItem* child = item->child(i);
    if (child->data(0, CExtractorDlg::kRawRole).toByteArray().toStdString() == name) return child;
  }
  return nullptr;
}

QStringList ChildTexts(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
  return texts;
}

QTreeWidgetItem* ExpandTo(CExtractorDlg& dlg, const std::string& path) {
  const std::string mount = platform::MountPointOf(path);
  QTreeWidgetItem* item = ChildNamed(dlg.m_tree->topLevelItem(0), mount);
  std::size_t pos = mount.size();
  while (item && pos < path.size()) {
    if (path[pos] == '/') {
      ++pos;
      continue;
    }
    const std::size_t end = std::min(path.find('/', pos), path.size());
    if (item->isExpanded()) item->setExpanded(false);
    item->setExpanded(true);
    item = ChildNamed(item, path.substr(pos, end - pos));
    pos = end;
  }
  return item;
}

}  // namespace gui_support
