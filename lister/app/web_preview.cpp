#include "lister/app/web_preview.h"

#include <QLabel>
#include <QMetaObject>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <utility>

#include "lister/app/app_scheme.h"
#include "lister/app/desktop_link_page.h"
#include "lister/app/page_stream.h"
#include "lister/app/request_filter.h"
#include "lister/app/web_lockdown.h"
#include "lister/core/document_file.h"
#include "lister/core/xslt_transform.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace {

constexpr const char* kHost = "tree";
// The pieces the engine is handed: large enough to keep the calls few, small enough that the
// first rows arrive at once.
constexpr qsizetype kPieceBytes = 1 << 18;

// Put first in every page served, so it binds before any of the page's own markup: nothing but
// inline script and style, no fetch of any kind, no form target, no base address.
constexpr const char* kPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "script-src 'unsafe-inline'; style-src 'unsafe-inline'; form-action 'none'; "
    "base-uri 'none'\">";

// Also put first in the tree's page: folders out of view are neither laid out nor painted until
// scrolled to, whatever copy of the stylesheet (an earlier version's, say) made the page.
constexpr const char* kContainment =
    "<style>.shown { content-visibility: auto; contain-intrinsic-size: auto 19px }</style>";

QByteArray ErrorPage(const QString& text) {
  return QByteArray(kPolicy) +
         "<html><head><meta charset=\"UTF-8\"><title></title><style>BODY { cursor: default; "
         "font-size: 9pt; background-color: #F1F1F1 }</style></head><body><p>Cannot show "
         "tree.xml: " +
         text.toHtmlEscaped().toUtf8() + "</p></body></html>";
}

bool IsOwnPage(const QUrl& url) { return url.scheme() == kAppScheme && url.host() == kHost; }

}  // namespace

WebPreview::WebPreview(std::optional<std::string> dataFolder, QWidget* parent)
    : QObject(parent),
      dataFolder_(std::move(dataFolder)),
      profile_(web_lockdown::LockedProfile(this)),
      store_(new PageStore(this)),
      view_(new QWebEngineView(parent)),
      progress_(new QLabel(view_)) {
  profile_->installUrlSchemeHandler(kAppScheme, store_);
  profile_->setUrlRequestInterceptor(new RequestFilter(IsOwnPage, this));
  view_->setObjectName("WebBrowser2");
  // The page is ours, not the view's: a page deleted as the view's child calls back into the
  // view while it is going.
  page_ = new DesktopLinkPage(profile_, {"file"}, IsOwnPage, this);
  view_->setPage(page_);
  connect(view_, &QWebEngineView::loadFinished, this, &WebPreview::OnLoadFinished);
  progress_->setObjectName("PreviewProgress");
  progress_->setText(QStringLiteral("正在生成网页……"));
  progress_->setStyleSheet("background-color: #FFFFE1; border: 1px solid #999999; padding: 4px;");
  progress_->move(8, 8);
  progress_->adjustSize();
  progress_->hide();
}

WebPreview::~WebPreview() {
  if (worker_.joinable()) worker_.join();
  delete view_;
  delete page_;  // before the profile it uses
}

void WebPreview::ShowPreview() {
  if (!dataFolder_ || !view_) return;
  if (!platform::Exists(platform::Join(*dataFolder_, lister::kDocumentName))) return;
  busy_ = true;
  progress_->show();
  progress_->raise();
  if (working_) {
    again_ = true;  // the run under way may predate the document: render once more after it
    return;
  }
  StartTransform();
}

void WebPreview::StartTransform() {
  if (worker_.joinable()) worker_.join();  // finished: its result is what called us
  working_ = true;
  again_ = false;
  // The engine starts on the page at once and reads it as the transformation makes it.
  auto* stream = new PageStream;
  std::shared_ptr<PageStream::Writer> writer = stream->writer();
  const QUrl url = NextUrl();
  store_->Clear();
  store_->SetStream(url, stream);
  pageUrl_ = url;
  view_->load(url);
  const std::string document = platform::Join(*dataFolder_, lister::kDocumentName);
  worker_ = std::thread([this, document, writer] {
    writer->Append(QByteArray(kPolicy) + kContainment);
    QString error;
    try {
      QByteArray piece;
      lister::TransformTreeDocument(document, [&](std::string_view bytes) {
        piece.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
        if (piece.size() >= kPieceBytes) writer->Append(std::exchange(piece, QByteArray()));
      });
      writer->Append(piece);
    } catch (const lister::TransformError& e) {
      error = QString::fromStdString(e.what());
    } catch (const platform::SystemError& e) {
      error = QString::fromStdString(e.path() + ": " + platform::SystemMessage(e.error()));
    } catch (const std::bad_alloc&) {
      error = QStringLiteral("out of memory");
    }
    writer->Finish();
    QMetaObject::invokeMethod(
        this, [this, error] { OnTransformed(error); }, Qt::QueuedConnection);
  });
}

QUrl WebPreview::NextUrl() {
  // A fresh address for every showing, so nothing of an earlier page is reused.
  return QUrl(QString("%1://%2/page-%3.html").arg(kAppScheme, kHost).arg(++shown_));
}

void WebPreview::OnTransformed(const QString& error) {
  working_ = false;
  if (again_) {
    StartTransform();
    return;
  }
  progress_->hide();
  if (!error.isEmpty()) {
    // Whatever part of a page was shown goes: the tab says why there is none.
    pageUrl_ = NextUrl();
    store_->Clear();
    store_->SetPage(pageUrl_, ErrorPage(error));
    view_->load(pageUrl_);
  } else if (finishedUrl_ == pageUrl_) {
    Done();
  }
}

void WebPreview::Done() {
  busy_ = false;
  progress_->hide();
  emit previewShown();
}

void WebPreview::OnLoadFinished() {
  finishedUrl_ = view_->url();
  if (busy_ && !working_ && finishedUrl_ == pageUrl_) Done();
}
