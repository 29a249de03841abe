#pragma once
#include <QWebEnginePage>

/// A page whose links leave it: a clicked link, or one that asks for a new window (target
/// "_blank"), is handed to the desktop (QDesktopServices::openUrl), which opens a file with its
/// default application and a web address in the desktop's browser. The page itself stays.
class DesktopLinkPage : public QWebEnginePage {
  Q_OBJECT

 public:
  explicit DesktopLinkPage(QObject* parent = nullptr);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
};
