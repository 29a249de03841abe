/*
 * Runs the banner panel. The constructor builds a locked profile, stores the notice page under the
 * program's scheme, passes every request and navigation through MayLoad, and gives the view a
 * DesktopLinkPage. StartBanner starts the patience timer and loads the address. Each finished load
 * is judged in WebBrowser1DocumentComplete, which keeps a page holding the marker and otherwise
 * loads the notice. GiveUp loads the notice on timeout and sets gaveUp_, so later judgements are
 * dropped. The notice's own load stops the timer, writes the notice markup and emits
 * bannerSettled(false).
 */
#include "lister/web/banner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

#include "lister/core/banner_notice.h"
#include "lister/core/build_settings.h"
#include "lister/web/app_scheme.h"
#include "lister/web/desktop_link_page.h"
#include "lister/web/request_filter.h"
#include "lister/web/web_lockdown.h"

namespace {

// `text` as a JavaScript string literal.
QString ScriptString(const QString& text) {
  // Compact JSON of a one-element array: for text a"b it gives ["a\"b"], and dropping the brackets
  // leaves the quoted, escaped string "a\"b".
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

Banner::Banner(QWidget* parent, QUrl address, std::chrono::milliseconds patience)
    : QObject(parent),
      address_(std::move(address)),
      noticeUrl_(QString("%1://banner/notice.html").arg(kAppScheme)),
      profile_(web_lockdown::LockedProfile(this)),
      store_(new PageStore(this)),
      view_(new QWebEngineView(parent)),
      patience_(new QTimer(this)) {
  patience_->setSingleShot(true);
  patience_->setInterval(patience);
  connect(patience_, &QTimer::timeout, this, &Banner::GiveUp);
  profile_->installUrlSchemeHandler(kAppScheme, store_);
  store_->SetPage(noticeUrl_, QByteArray::fromStdString(lister::BannerNoticePage()));
  profile_->setUrlRequestInterceptor(
      new RequestFilter([this](const QUrl& url) { return MayLoad(url); }, this));
  view_->setObjectName("WebBrowser1");
  // The page is ours, not the view's: a page deleted as the view's child calls back into the
  // view while it is going.
  page_ = new DesktopLinkPage(
      profile_, {"http", "https"}, [this](const QUrl& url) { return MayLoad(url); }, this);
  view_->setPage(page_);
  connect(view_, &QWebEngineView::loadFinished, this, &Banner::WebBrowser1DocumentComplete);
}

Banner::~Banner() {
  delete view_;
  delete page_;  // before the profile it uses
}

QUrl Banner::DefaultAddress() { return QUrl(QString::fromUtf8(lister::kBannerUrl)); }

bool Banner::MayLoad(const QUrl& url) const {
  if (url == noticeUrl_) return true;
  const QString scheme = url.scheme().toLower();
  return (scheme == "http" || scheme == "https") && SameSite(url, address_);
}

void Banner::StartBanner() {
  // view_ is a QPointer, null once the parent widget has deleted the view; each entry point then
  // does nothing.
  if (!view_) return;
  patience_->start();
  view_->load(address_);
}

void Banner::GiveUp() {
  if (!view_) return;
  gaveUp_ = true;
  view_->load(noticeUrl_);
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
  // While the page still reports loading, nothing is judged, so only a settled document counts.
  if (!view_ || view_->page()->isLoading()) return;
  if (view_->url() == noticeUrl_) {
    patience_->stop();
    SetBannerHtml(QString::fromStdString(lister::BannerNoticeHtml()));
    emit bannerSettled(false);
    return;
  }
  // After a timeout the notice is already on its way, so the late banner page is not judged.
  if (gaveUp_) return;
  QPointer<Banner> self(this);
  view_->page()->runJavaScript(
      "document.body ? document.body.outerHTML : ''", [self](const QVariant& result) {
        // The answer comes later: the Banner may be gone by then, or the timer may have fired in
        // between.
        if (!self || !self->view_ || self->gaveUp_) return;
        if (result.toString().contains(QString::fromUtf8(lister::kBannerMarker))) {
          self->patience_->stop();
          emit self->bannerSettled(true);
        } else {
          // The timer keeps running until the notice's own load finishes.
          self->view_->load(self->noticeUrl_);
        }
      });
}
