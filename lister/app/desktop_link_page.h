#pragma once
#include <QElapsedTimer>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <functional>

class QWebEngineNewWindowRequest;
class QWebEngineProfile;

/// A sandboxed page whose links leave it only for the desktop. A link of one of
/// `desktopSchemes` that the user really clicked (a mouse release or Enter/Space key on the view
/// from the window system, moments before), whether in place or asking for a new window
/// (target "_blank"), is handed to the desktop (QDesktopServices::openUrl), which opens a file
/// with its default application and a web address in the desktop's browser. Everything else that
/// would leave the page is refused: navigations by script, forms, window.open, frames, history,
/// and any link of another scheme. The page itself only navigates to what `mayLoad` accepts.
///
/// Script runs, but may neither read local files nor reach remote addresses, open windows or
/// touch the clipboard; no plugins.
class DesktopLinkPage : public QWebEnginePage {
  Q_OBJECT

 public:
  DesktopLinkPage(QWebEngineProfile* profile, QStringList desktopSchemes,
                  std::function<bool(const QUrl&)> mayLoad, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  /// Never opens a window; a new-window request is handled (or refused) before this is asked.
  QWebEnginePage* createWindow(WebWindowType type) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnNewWindow(QWebEngineNewWindowRequest& request);
  /// Hands `url` to the desktop when the user has just acted and its scheme is one of ours.
  bool OpenOnDesktop(const QUrl& url);
  bool UserJustActed() const;

  QStringList desktopSchemes_;
  std::function<bool(const QUrl&)> mayLoad_;
  QElapsedTimer sinceInput_;
};
