#pragma once
// Helpers for tests that drive the real web engine: running page script, waiting for loads,
// clicking at an element, and catching what would go to the desktop.
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <Qt>
#include <functional>

class QWebEngineView;

namespace web_engine_support {

/// Runs `script` in the view's page and returns its result, waiting up to 30 s for it.
QVariant Run(QWebEngineView* view, const QString& script);

/// Calls `start` and waits up to 30 s for the view's next loadFinished; returns its flag
/// (false on timeout too).
bool LoadAndWait(QWebEngineView* view, const std::function<void()>& start);

/// Clicks with the real mouse at the centre of the first element matching `selector`; false
/// when there is no such element.
bool ClickAt(QWebEngineView* view, const QString& selector);

/// Clicks the right button at the centre of the first element matching `selector`, which asks
/// for the view's context menu; false when there is no such element.
bool RightClickAt(QWebEngineView* view, const QString& selector);

/// Presses `key` in the view as the user would (to the widget that holds its focus).
void PressKey(QWebEngineView* view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

/// A session bus of the test's own (dbus-daemon), started before anything can ask for the
/// desktop's: DBUS_SESSION_BUS_ADDRESS names it while it lives. Empty address when dbus-daemon
/// could not start.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  QString address;

 private:
  long pid_ = -1;
};

/// While it lives, takes every URL of `scheme` that QDesktopServices::openUrl would hand to
/// the desktop, instead of starting an application.
class DesktopCatcher : public QObject {
  Q_OBJECT

 public:
  explicit DesktopCatcher(QString scheme);
  ~DesktopCatcher() override;
  QList<QUrl> urls;

 public slots:
  void open(const QUrl& url);

 private:
  QString scheme_;
};

}  // namespace web_engine_support
