#include "lister/app/desktop_link_page.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// How long after the user's input a link may still leave the page: the engine asks some time
// after the click, more on a busy machine; a script has no way to make such input.
constexpr qint64 kUserActionMs = 2000;

void LockDown(QWebEngineSettings* settings) {
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
  settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
  settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  settings->setAttribute(QWebEngineSettings::XSSAuditingEnabled, true);
}

bool IsActivation(const QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) return true;
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

}  // namespace

DesktopLinkPage::DesktopLinkPage(QWebEngineProfile* profile, QStringList desktopSchemes,
                                 std::function<bool(const QUrl&)> mayLoad, QObject* parent)
    : QWebEnginePage(profile, parent),
      desktopSchemes_(std::move(desktopSchemes)),
      mayLoad_(std::move(mayLoad)) {
  LockDown(settings());
  connect(this, &QWebEnginePage::newWindowRequested, this, &DesktopLinkPage::OnNewWindow);
  qApp->installEventFilter(this);
}

bool DesktopLinkPage::eventFilter(QObject* watched, QEvent* event) {
  // Only input from the window system counts (a sent or posted event is not spontaneous), and
  // only input to this page's view.
  if (event->spontaneous() && IsActivation(event)) {
    const QWebEngineView* view = QWebEngineView::forPage(this);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (view && widget && (widget == view || view->isAncestorOf(widget))) sinceInput_.start();
  }
  return false;
}

bool DesktopLinkPage::UserJustActed() const {
  return sinceInput_.isValid() && sinceInput_.elapsed() <= kUserActionMs;
}

bool DesktopLinkPage::OpenOnDesktop(const QUrl& url) {
  if (!desktopSchemes_.contains(url.scheme(), Qt::CaseInsensitive) || !UserJustActed()) {
    return false;
  }
  sinceInput_.invalidate();  // one click, one opening
  QDesktopServices::openUrl(url);
  return true;
}

bool DesktopLinkPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                              bool isMainFrame) {
  if (type == NavigationTypeLinkClicked) {
    if (isMainFrame) OpenOnDesktop(url);
    return false;
  }
  if (type == NavigationTypeFormSubmitted || type == NavigationTypeBackForward) return false;
  return mayLoad_(url);
}

void DesktopLinkPage::OnNewWindow(QWebEngineNewWindowRequest& request) {
  if (request.isUserInitiated()) OpenOnDesktop(request.requestedUrl());
}

QWebEnginePage* DesktopLinkPage::createWindow(WebWindowType) { return nullptr; }
