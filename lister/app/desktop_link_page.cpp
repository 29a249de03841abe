#include "lister/app/desktop_link_page.h"

#include <QDesktopServices>

namespace {

/// Stands in for the window a link asked for: takes the first address it is sent to, hands it
/// to the desktop and goes away without loading anything.
class LinkCatcherPage : public QWebEnginePage {
 public:
  explicit LinkCatcherPage(QObject* parent) : QWebEnginePage(parent) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (isMainFrame && !done_) {
      done_ = true;
      QDesktopServices::openUrl(url);
      deleteLater();
    }
    return false;
  }

 private:
  bool done_ = false;
};

}  // namespace

DesktopLinkPage::DesktopLinkPage(QObject* parent) : QWebEnginePage(parent) {}

bool DesktopLinkPage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                              bool isMainFrame) {
  if (type == NavigationTypeLinkClicked && isMainFrame) {
    QDesktopServices::openUrl(url);
    return false;
  }
  return true;
}

QWebEnginePage* DesktopLinkPage::createWindow(WebWindowType) { return new LinkCatcherPage(this); }
