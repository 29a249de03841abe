/*
 * Shows the banner page in a web view whose page is a DesktopLinkPage. Once a load finishes, the
 * body's markup is fetched asynchronously; without the marker, the built-in notice replaces the
 * body, and bannerSettled reports which outcome it was. The view is held through a QPointer, so
 * each method does nothing once the view is gone.
 */
#include "lister/app/banner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEngineView>
#include <QWidget>

#include "lister/app/desktop_link_page.h"
#include "lister/core/banner_notice.h"
#include "lister/core/build_settings.h"

namespace {

// `text` as a JavaScript string literal.
QString ScriptString(const QString& text) {
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  // The compact JSON array is the quoted, escaped string inside brackets; dropping the first and
  // last byte leaves a valid string literal.
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

Banner::Banner(QWidget* parent, QUrl address)
    : QObject(parent), address_(std::move(address)), view_(new QWebEngineView(parent)) {
  view_->setObjectName("WebBrowser1");
  view_->setPage(new DesktopLinkPage(view_));
  connect(view_, &QWebEngineView::loadFinished, this, &Banner::WebBrowser1DocumentComplete);
}

QUrl Banner::DefaultAddress() { return QUrl(QString::fromUtf8(lister::kBannerUrl)); }

void Banner::StartBanner() {
  if (view_) view_->load(address_);
}

void Banner::SetBannerHtml(const QString& html) {
  if (!view_) return;
  view_->page()->runJavaScript(
      "(function (html) {"
      "  if (!document.body) document.documentElement.appendChild(document.createElement('body'));"
      "  document.body.innerHTML = html;"
      "})(" +
      ScriptString(html) + ");");
}

void Banner::WebBrowser1DocumentComplete() {
  if (!view_ || view_->page()->isLoading()) return;
  // The callback may run after the Banner is destroyed; the QPointer lets it notice that and
  // return.
  QPointer<Banner> self(this);
  view_->page()->runJavaScript(
      "document.body ? document.body.outerHTML : ''", [self](const QVariant& result) {
        if (!self) return;
        const bool makersPage =
            result.toString().contains(QString::fromUtf8(lister::kBannerMarker));
        if (!makersPage) self->SetBannerHtml(QString::fromStdString(lister::BannerNoticeHtml()));
        emit self->bannerSettled(makersPage);
      });
}
