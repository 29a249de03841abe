#include "tests/lister/web_engine_support.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "lister/app/app_scheme.h"

namespace web_engine_support {
namespace {

// The program registers its scheme before its application object; so do the tests, whose
// application object QTEST_MAIN makes.
const bool g_schemeRegistered = (RegisterAppScheme(), true);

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
  QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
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
  start();
  QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
  if (!done) loop.exec();
  QObject::disconnect(connection);
  return done && ok;
}

bool ClickAt(QWebEngineView* view, const QString& selector) {
  const QVariantList box =
      Run(view,
          "(function () { var e = document.querySelector('" + selector +
              "'); if (!e) return null; e.scrollIntoView(); var r = e.getBoundingClientRect();"
              " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
          .toList();
  if (box.size() != 2) return false;
  const QPoint point(qRound(box[0].toDouble()), qRound(box[1].toDouble()));
  QWidget* target = view->focusProxy() ? view->focusProxy() : view;
  QTest::mouseMove(target, point);
  QTest::mouseClick(target, Qt::LeftButton, {}, point);
  return true;
}

DesktopCatcher::DesktopCatcher(QString scheme) : scheme_(std::move(scheme)) {
  QDesktopServices::setUrlHandler(scheme_, this, "open");
}

DesktopCatcher::~DesktopCatcher() { QDesktopServices::unsetUrlHandler(scheme_); }

void DesktopCatcher::open(const QUrl& url) { urls.append(url); }

}  // namespace web_engine_support
