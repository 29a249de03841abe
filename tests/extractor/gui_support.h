#pragma once
// Helpers for the tests that drive the real dialog.
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class CExtractorDlg;
class QTreeWidgetItem;

namespace gui_support {

/// Answers the modal windows and popup menus a command opens, one step per window, in the
/// order they appear. A step that meets a window of another type records a failure and
/// closes nothing; a window that comes when no step is left is recorded and closed.
class ModalDriver {
 public:
  ModalDriver();

  /// Adds a step for the next window, which must be a `T`.
  template <class T>
  void Then(std::function<void(T*)> step) {
    steps_.push_back([this, step](QWidget* w) {
      if (T* typed = qobject_cast<T*>(w)) {
        step(typed);
      } else {
        failures_ << QStringLiteral("unexpected window: ") + w->metaObject()->className();
      }
    });
  }

  /// True when every step has run.
  bool Done() const { return steps_.empty() && queued_ == 0; }
  /// Windows met that did not match their step, or that came when no step was left.
  const QStringList& failures() const { return failures_; }

 private:
  void Tick();
  QTimer timer_;
  std::deque<std::function<void(QWidget*)>> steps_;
  QPointer<QWidget> last_;
  std::vector<QPointer<QWidget>> answered_;  // windows a step was given to
  int queued_ = 0;  // steps taken off the list whose run is still to come or under way
  QStringList failures_;
};

/// The tree item of folder `path` (absolute), reached by expanding its volume's item and then
/// each folder on the way; null when some step is missing from the tree.
QTreeWidgetItem* ExpandTo(CExtractorDlg& dlg, const std::string& path);

/// The texts of `item`'s children, in tree order.
QStringList ChildTexts(const QTreeWidgetItem* item);

/// The child of `item` whose raw name is `name`, or null.
QTreeWidgetItem* ChildNamed(const QTreeWidgetItem* item, const std::string& name);

}  // namespace gui_support
