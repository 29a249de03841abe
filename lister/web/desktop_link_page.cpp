#include "lister/web/desktop_link_page.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPointer>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "lister/web/file_link_rule.h"

namespace {

// How long after the release the page's navigation may still come: the engine asks some time
// after the click, more on a busy machine. Only the released link's own address ever matches.
constexpr qint64 kNavigationMs = 10000;
// Clicks still waiting for their navigation; beyond this the oldest is given up.
constexpr std::size_t kPendingReleases = 16;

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
    runJavaScript(QString("%1 var pressedLink = linkAt(%2);").arg(kLinkAt, at),
                  QWebEngineScript::ApplicationWorld);
    return;
  }
  // Each release waits for its own navigation: on a busy machine the engine may ask for the
  // first link only after a second click, and that first click must not be lost.
  Forget();
  if (releases_.size() >= kPendingReleases) releases_.pop_front();
  Release release;
  release.number = ++lastRelease_;
  release.since.start();
  releases_.push_back(release);
  QPointer<DesktopLinkPage> self(this);
  const quint64 number = release.number;
  runJavaScript(QString("%1 var pressedLink; (function () { var link = linkAt(%2);"
                        " var same = link !== null && link === pressedLink; pressedLink = null;"
                        " return same && typeof link.href === 'string' ? link.href : ''; })()")
                    .arg(kLinkAt, at),
                QWebEngineScript::ApplicationWorld, [self, number](const QVariant& href) {
                  if (self) self->Answered(number, QUrl(href.toString()));
                });
}

void DesktopLinkPage::Answered(quint64 release, const QUrl& link) {
  for (auto it = releases_.begin(); it != releases_.end(); ++it) {
    if (it->number != release) continue;
    if (link.isEmpty() || !MayOpen(link)) {
      releases_.erase(it);
    } else {
      it->link = link;
      it->answered = true;
    }
    break;
  }
  OpenWhenMatched();
}

void DesktopLinkPage::Requested(const QUrl& url) {
  Forget();
  if (releases_.empty()) return;
  // Only a release made before the navigation was asked for may let it out.
  requested_.push_back({url, lastRelease_});
  OpenWhenMatched();
}

void DesktopLinkPage::Forget() {
  while (!releases_.empty() && releases_.front().since.elapsed() > kNavigationMs) {
    releases_.pop_front();
  }
  const quint64 oldest = releases_.empty() ? lastRelease_ + 1 : releases_.front().number;
  // A navigation asked for before every release still waiting can match none of them.
  std::erase_if(requested_, [oldest](const Navigation& n) { return n.after < oldest; });
}

void DesktopLinkPage::OpenWhenMatched() {
  // Releases are matched in order: one click, one opening.
  for (auto release = releases_.begin(); release != releases_.end(); ++release) {
    if (!release->answered) return;  // a later one must not overtake it
    for (auto n = requested_.begin(); n != requested_.end(); ++n) {
      if (n->after < release->number || !SameAddress(n->url, release->link)) continue;
      QUrl link = release->link;
      const bool file = link.scheme().compare("file", Qt::CaseInsensitive) == 0;
      if (file) link.setHost(QString());
      requested_.erase(n);
      releases_.erase(release);
      QDesktopServices::openUrl(file ? OpenerAddress(link) : link);
      OpenWhenMatched();
      return;
    }
  }
}

bool DesktopLinkPage::MayOpen(const QUrl& url) const {
  if (!desktopSchemes_.contains(url.scheme(), Qt::CaseInsensitive)) return false;
  // A file on another machine would be fetched from it by the desktop's opener.
  if (url.scheme().compare("file", Qt::CaseInsensitive) == 0) {
    if (!url.host().isEmpty() && url.host() != "localhost") return false;
    QUrl local = url;
    local.setHost(QString());
    return !mayOpenFile_ || mayOpenFile_(local);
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
