#pragma once
#include <QElapsedTimer>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <deque>
#include <functional>
#include <vector>

class QWebEngineNewWindowRequest;
class QWebEngineProfile;

/// A sandboxed page whose links leave it only for the desktop. A link of one of
/// `desktopSchemes` leaves it when the user's own press and release of the mouse (from the window
/// system, on this page's view) were both on that very link element, and the navigation that
/// follows (in place, or asking for a new window, as target "_blank" does) is to the link's
/// address: it is handed to the desktop (QDesktopServices::openUrl), which opens a file with its
/// default application and a web address in the desktop's browser. A `file:` address naming a
/// host other than this one is never handed on. Everything else that would leave the page is
/// refused: navigations by script (even right after a click elsewhere), clicks by script, forms,
/// window.open, frames, history, and any link of another scheme. The page itself only navigates
/// to what `mayLoad` accepts.
///
/// The links under the pointer are read in the program's own script world, which the page's
/// script cannot reach or change.
class DesktopLinkPage : public QWebEnginePage {
  Q_OBJECT

 public:
  DesktopLinkPage(QWebEngineProfile* profile, QStringList desktopSchemes,
                  std::function<bool(const QUrl&)> mayLoad, QObject* parent);
  /// A `file:` link leaves only when `mayOpenFile` accepts it, and the opener is asked with
  /// OpenerAddress of it (a desktop entry is never run). Unset: every local file may leave.
  void SetFileRule(std::function<bool(const QUrl&)> mayOpenFile) {
    mayOpenFile_ = std::move(mayOpenFile);
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  /// Never opens a window; a new-window request is handled (or refused) before this is asked.
  QWebEnginePage* createWindow(WebWindowType type) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnNewWindow(QWebEngineNewWindowRequest& request);
  /// Notes the press or release of a button that follows links, at `point` in the view.
  void OnButton(bool press, QPointF point);
  /// The page has said which link `release` was both pressed and released on (none: empty).
  void Answered(quint64 release, const QUrl& link);
  /// Records a navigation the page asked for; it leaves only if it matches a released link.
  void Requested(const QUrl& url);
  /// Drops the releases whose navigation never came, and navigations nothing can match.
  void Forget();
  /// Hands each released link, oldest first, to the desktop once the page has asked to go there.
  void OpenWhenMatched();
  bool MayOpen(const QUrl& url) const;

  struct Release {
    quint64 number = 0;
    bool answered = false;  // the page has said which link it was
    QUrl link;
    QElapsedTimer since;
  };
  struct Navigation {
    QUrl url;
    quint64 after = 0;  // the latest release when it was asked for
  };

  QStringList desktopSchemes_;
  std::function<bool(const QUrl&)> mayLoad_;
  std::function<bool(const QUrl&)> mayOpenFile_;
  quint64 lastRelease_ = 0;
  std::deque<Release> releases_;  // releases on links, oldest first, awaiting their navigation
  std::vector<Navigation> requested_;
};
