/*
 * Test helpers that drive a live web view as blocking calls: page script and page loads spin a
 * local event loop until the engine's callback fires or a 30 s timer quits it. Mouse and key
 * helpers send synthetic events to the view's focus proxy, and find elements with a script that
 * returns their centre. A dbus-daemon child process and a URL-handler object keep tests away from
 * the desktop's session bus and applications.
 */
#include "tests/lister/web_engine_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <QDesktopServices>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "lister/web/app_scheme.h"

namespace web_engine_support {
namespace {

// The program registers its scheme before its application object; so do the tests, whose
// application object QTEST_MAIN makes.
const bool g_schemeRegistered = (RegisterAppScheme(), true);

// The selector is pasted inside a single-quoted script string, so it must not contain a single
// quote.
QPoint CentreOf(QWebEngineView* view, const QString& selector, bool* found) {
  const QVariantList box =
      Run(view,
          "(function () { var e = document.querySelector('" + selector +
              "'); if (!e) return null; e.scrollIntoView(); var r = e.getBoundingClientRect();"
              " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
          .toList();
  *found = box.size() == 2;
  // The script returns null when nothing matches, which gives an empty list. Coordinates are
  // viewport-relative after scrolling, so [120.5, 40.2] rounds to (121, 40).
  return *found ? QPoint(qRound(box[0].toDouble()), qRound(box[1].toDouble())) : QPoint();
}

}  // namespace

constexpr int kTimeoutMs = 30000;

QVariant Run(QWebEngineView* view, const QString& script) {
  QVariant result;
  bool done = false;
  QEventLoop loop;
  view->page()->runJavaScript(script, [&](const QVariant& value) {
    result = value;
    done = true;
    loop.quit();
  });
  // The loop is the timer's context, so the timer cannot quit a later loop once this one is
  // destroyed.
  QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
  // Checking done first avoids waiting out the full timeout if the callback has already run.
  if (!done) loop.exec();
  return result;
}

bool LoadAndWait(QWebEngineView* view, const std::function<void()>& start) {
  bool ok = false;
  bool done = false;
  QEventLoop loop;
  const auto connection = QObject::connect(view, &QWebEngineView::loadFinished, [&](bool flag) {
    ok = flag;
    done = true;
    loop.quit();
  });
  // The connection is made before start runs, so a load that finishes at once is still seen.
  start();
  QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
  if (!done) loop.exec();
  QObject::disconnect(connection);
  // On timeout done stays false, so the result is false.
  return done && ok;
}

bool ClickAt(QWebEngineView* view, const QString& selector) {
  bool found = false;
  const QPoint point = CentreOf(view, selector, &found);
  if (!found) return false;
  // The focus proxy, when set, is the widget that actually receives the view's input.
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  QTest::mouseMove(target, point);
  QTest::mouseClick(target, Qt::LeftButton, {}, point);
  return true;
}

bool RightClickAt(QWebEngineView* view, const QString& selector) {
  bool found = false;
  const QPoint point = CentreOf(view, selector, &found);
  if (!found) return false;
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  QTest::mouseMove(target, point);
  QTest::mouseClick(target, Qt::RightButton, {}, point);
  return true;
}

void PressKey(QWebEngineView* view, int key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  target->setFocus();
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

PrivateSessionBus::PrivateSessionBus() {
  int out[2];
  // On failure pid_ stays -1 and address stays empty.
  if (pipe(out) != 0) return;
  const pid_t pid = fork();
  if (pid == 0) {
    // The child's stdout becomes the pipe, so --print-address=1 writes the address into it.
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
           static_cast<char*>(nullptr));
    // This is reached only if exec fails, and it leaves the child without running the test
    // process's exit handlers.
    _exit(127);
  }
  close(out[1]);
  pid_ = pid;
  // Reads the daemon's first line byte by byte; if fork failed (pid -1), nothing is read.
  std::string line;
  char c;
  while (pid > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  address = QString::fromStdString(line);
  // Exported so D-Bus clients created later in this process reach the private bus.
  if (!address.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
}

PrivateSessionBus::~PrivateSessionBus() {
  if (pid_ <= 0) return;
  kill(static_cast<pid_t>(pid_), SIGTERM);
  waitpid(static_cast<pid_t>(pid_), nullptr, 0);
}

DesktopCatcher::DesktopCatcher(QString scheme) : scheme_(std::move(scheme)) {
  // Qt invokes the slot by its name "open", so that slot's name and signature must stay as they
  // are.
  QDesktopServices::setUrlHandler(scheme_, this, "open");
}

DesktopCatcher::~DesktopCatcher() { QDesktopServices::unsetUrlHandler(scheme_); }

void DesktopCatcher::open(const QUrl& url) { urls.append(url); }

}  // namespace web_engine_support
