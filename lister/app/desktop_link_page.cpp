#include "lister/app/desktop_link_page.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPointer>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

// How long after the release the page's navigation may still come: the engine asks some time
// after the click, more on a busy machine. Only the released link's own address ever matches.
constexpr qint64 kNavigationMs = 10000;

// Script of the program's own world: `pressedLink` is that world's, out of the page's reach.
// The link at a point is the nearest link element at or around the element there.
constexpr const char* kLinkAt =
    "function linkAt(x, y) { var e = document.elementFromPoint(x, y);"
    " return e ? e.closest('a[href], area[href]') : null; }";

QString PointArguments(QPointF point) {
  return QString::number(point.x(), 'f', 2) + ", " + QString::number(point.y(), 'f', 2);
}

bool SameAddress(const QUrl& a, const QUrl& b) {
  return a.toString(QUrl::FullyEncoded) == b.toString(QUrl::FullyEncoded);
}

}  // namespace

DesktopLinkPage::DesktopLinkPage(QWebEngineProfile* profile, QStringList desktopSchemes,
                                 std::function<bool(const QUrl&)> mayLoad, QObject* parent)
    : QWebEnginePage(profile, parent),
      desktopSchemes_(std::move(desktopSchemes)),
      mayLoad_(std::move(mayLoad)) {
  connect(this, &QWebEnginePage::newWindowRequested, this, &DesktopLinkPage::OnNewWindow);
  qApp->installEventFilter(this);
}

bool DesktopLinkPage::eventFilter(QObject* watched, QEvent* event) {
  // Only input from the window system counts (a sent or posted event is not spontaneous), and
  // only input to this page's view.
  const bool press = event->type() == QEvent::MouseButtonPress;
  if (!event->spontaneous() || (!press && event->type() != QEvent::MouseButtonRelease)) {
    return false;
  }
  const auto* mouse = static_cast<const QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::MiddleButton) return false;
  QWebEngineView* view = QWebEngineView::forPage(this);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!view || !widget || (widget != view && !view->isAncestorOf(widget))) return false;
  const QPointF inView = widget->mapTo(view, mouse->position());
  OnButton(press, inView / zoomFactor());
  return false;
}

void DesktopLinkPage::OnButton(bool press, QPointF point) {
  // Asked before the engine is handed the input; the page answers for the DOM it then holds.
  const QString at = PointArguments(point);
  if (press) {
    releasedLink_.clear();
    runJavaScript(QString("%1 var pressedLink = linkAt(%2);").arg(kLinkAt, at),
                  QWebEngineScript::ApplicationWorld);
    return;
  }
  const quint64 release = ++releases_;
  releasedLink_.clear();
  requested_.clear();
  sinceRelease_.start();
  QPointer<DesktopLinkPage> self(this);
  runJavaScript(QString("%1 var pressedLink; (function () { var link = linkAt(%2);"
                        " var same = link !== null && link === pressedLink; pressedLink = null;"
                        " return same && typeof link.href === 'string' ? link.href : ''; })()")
                    .arg(kLinkAt, at),
                QWebEngineScript::ApplicationWorld, [self, release](const QVariant& href) {
                  if (!self || release != self->releases_) return;
                  self->releasedLink_ = QUrl(href.toString());
                  self->OpenWhenMatched();
                });
}

void DesktopLinkPage::Requested(const QUrl& url) {
  if (!sinceRelease_.isValid() || sinceRelease_.elapsed() > kNavigationMs) return;
  requested_.append(url);
  OpenWhenMatched();
}

void DesktopLinkPage::OpenWhenMatched() {
  if (releasedLink_.isEmpty() || !MayOpen(releasedLink_)) return;
  for (const QUrl& url : requested_) {
    if (!SameAddress(url, releasedLink_)) continue;
    QUrl link = releasedLink_;
    if (link.scheme().compare("file", Qt::CaseInsensitive) == 0) link.setHost(QString());
    releasedLink_.clear();  // one click, one opening
    requested_.clear();
    sinceRelease_.invalidate();
    QDesktopServices::openUrl(link);
    return;
  }
}

bool DesktopLinkPage::MayOpen(const QUrl& url) const {
  if (!desktopSchemes_.contains(url.scheme(), Qt::CaseInsensitive)) return false;
  // A file on another machine would be fetched from it by the desktop's opener.
  if (url.scheme().compare("file", Qt::CaseInsensitive) == 0) {
    return url.host().isEmpty() || url.host() == "localhost";
  }
  return true;
}

bool DesktopLinkPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                              bool isMainFrame) {
  if (type == NavigationTypeLinkClicked) {
    if (isMainFrame) Requested(url);
    return false;
  }
  if (type == NavigationTypeFormSubmitted || type == NavigationTypeBackForward) return false;
  return mayLoad_(url);
}

void DesktopLinkPage::OnNewWindow(QWebEngineNewWindowRequest& request) {
  if (request.isUserInitiated()) Requested(request.requestedUrl());
}

QWebEnginePage* DesktopLinkPage::createWindow(WebWindowType) { return nullptr; }
