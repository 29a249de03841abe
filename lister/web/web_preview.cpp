#include "lister/web/web_preview.h"

#include <QCryptographicHash>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <algorithm>
#include <set>
#include <utility>

#include "lister/core/document_file.h"
#include "lister/page/stylesheet.h"
#include "lister/page/tree_document_reader.h"
#include "lister/page/tree_page_rows.h"
#include "lister/page/xslt_transform.h"
#include "lister/pane/find_bar.h"
#include "lister/web/app_scheme.h"
#include "lister/web/desktop_link_page.h"
#include "lister/web/file_link_rule.h"
#include "lister/web/page_find.h"
#include "lister/web/page_stream.h"
#include "lister/web/preview_menu.h"
#include "lister/web/request_filter.h"
#include "lister/web/web_lockdown.h"
#include "platform/error.h"
#include "platform/file_reader.h"
#include "platform/paths.h"

namespace {

constexpr const char* kHost = "tree";
// The pieces the engine is handed: large enough to keep the calls few, small enough that the
// first rows arrive at once.
constexpr qsizetype kPieceBytes = 1 << 18;
// What an edited stylesheet may take before it is stopped.
constexpr std::size_t kStylesheetMemory = std::size_t{2} << 30;
constexpr std::chrono::seconds kStylesheetTime{120};
// How much of a document is read for the stylesheet it names: its prolog, as the program writes it.
constexpr std::size_t kPrologBytes = 1 << 12;

// Put first in every page served, so it binds before any of the page's own markup: nothing but
// inline script and style, no fetch of any kind, no form target, no base address.
constexpr const char* kPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "script-src 'unsafe-inline'; style-src 'unsafe-inline'; form-action 'none'; "
    "base-uri 'none'\">";
constexpr const char* kNoScriptPolicy =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "style-src 'unsafe-inline'; form-action 'none'; base-uri 'none'\">";

// The policy of a page whose scripts can only be the carried stylesheet's own: its script block
// and its rows' handlers, each allowed by its digest, and nothing else, whatever the page holds.
// Such a page needs no guard against frames that script makes, which would cost it a call per
// node parsed: no other script runs in it, nor in any frame it holds.
QByteArray Digest(std::string_view text) {
  return "'sha256-" +
         QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())),
                                  QCryptographicHash::Sha256)
             .toBase64() +
         "'";
}

const QByteArray& CarriedPolicy() {
  static const QByteArray policy = [] {
    const std::string_view xsl = lister::CarriedStylesheet();
    // A script block is written into the page as its text stands; a digest that matches nothing
    // allows nothing, which is the safe way to fail.
    QByteArray sources;
    constexpr std::string_view kOpen = "<script type=\"text/javascript\"><![CDATA[";
    for (std::size_t at = xsl.find(kOpen); at != std::string_view::npos;
         at = xsl.find(kOpen, at + 1)) {
      const std::size_t begin = at + kOpen.size(), end = xsl.find("]]>", begin);
      if (end == std::string_view::npos) break;
      // The engine reads a page's line ends as LF, CR LF and CR alike, and digests what it read.
      std::string script(xsl.substr(begin, end - begin));
      std::size_t out = 0;
      for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '\r') {
          script[out++] = '\n';
          if (i + 1 < script.size() && script[i + 1] == '\n') ++i;
        } else {
          script[out++] = script[i];
        }
      }
      script.resize(out);
      sources += " " + Digest(script);
    }
    // The script the page writer adds when it holds rows back.
    sources += " " + Digest(lister::TreePageRowsScript());
    static const QRegularExpression handler(R"re( on[a-z]+="([^"]*)")re");
    std::set<QByteArray> handlers;
    const QString text = QString::fromUtf8(xsl.data(), qsizetype(xsl.size()));
    for (auto match = handler.globalMatch(text); match.hasNext();) {
      handlers.insert(Digest(match.next().captured(1).toStdString()));
    }
    // Handlers made by xsl:attribute.
    static const QRegularExpression made(
        R"re(<xsl:attribute name="on[a-z]+">([^<]*)</xsl:attribute>)re");
    for (auto match = made.globalMatch(text); match.hasNext();) {
      handlers.insert(Digest(match.next().captured(1).toStdString()));
    }
    QByteArray allowed;
    for (const QByteArray& digest : handlers) allowed += " " + digest;
    return "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "script-src 'unsafe-hashes'" +
           sources + allowed +
           "; style-src 'unsafe-inline'; form-action 'none'; base-uri 'none'\">";
  }();
  return policy;
}

// Whether the data folder's document names tree.xsl and that is the carried stylesheet as it
// stands. Only a guess at what the page will be (the files may change before they are read): it
// chooses the policy that keeps any other script from running, so a wrong guess costs the page
// its other scripts, never its lockdown.
bool CarriedStylesheetInPlace(const std::string& folder, const std::string& document) {
  struct Enough {};
  std::string prolog;
  try {
    platform::ReadRegularFileInPieces(
        document, [](const platform::FileId&) {},
        [&](std::string_view piece) {
          prolog.append(piece);
          if (prolog.size() >= kPrologBytes) throw Enough{};
        });
  } catch (const Enough&) {
  } catch (const platform::SystemError&) {
    return false;
  }
  lister::ReadProblem problem = lister::ReadProblem::None;
  const std::optional<std::string> href = lister::StylesheetHref(prolog, "tree.xml", problem);
  if (problem != lister::ReadProblem::None || href != lister::kStylesheetName) return false;
  try {
    return platform::ReadRegularFile(platform::Join(folder, lister::kStylesheetName)).bytes ==
           lister::CarriedStylesheet();
  } catch (const platform::SystemError&) {
    return false;
  }
}

// A page of one sentence, in the look of the tree's page; `text` may hold any name.
QByteArray NotePage(const QString& text) {
  return QByteArray(kNoScriptPolicy) +
         "<html lang=\"zh-CN\"><head><meta charset=\"UTF-8\"><title>Ramivue</title><style>BODY "
         "{ cursor: default; font-size: 9pt; background-color: #F1F1F1 }</style></head><body>"
         "<div role=\"main\"><p>" +
         text.toHtmlEscaped().toUtf8() + "</p></div></body></html>";
}

QByteArray ErrorPage(const QString& text) {
  return NotePage(QString::fromUtf8("无法显示 tree.xml：") + text);
}

bool IsOwnPage(const QUrl& url) { return url.scheme() == kAppScheme && url.host() == kHost; }

QLabel* NoteLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

WebPreview::WebPreview(std::optional<std::string> dataFolder, QWidget* parent)
    : QObject(parent),
      dataFolder_(std::move(dataFolder)),
      profile_(web_lockdown::LockedProfile(this, web_lockdown::PeerGuard::ChosenPages)),
      store_(new PageStore(this)),
      view_(new QWebEngineView(parent)),
      note_(new QFrame(view_)),
      progress_(NoteLabel("PreviewProgress", note_)),
      cancel_(new QPushButton(QStringLiteral("取消"), note_)),
      deepNote_(NoteLabel("PreviewDeepNote", view_)) {
  profile_->installUrlSchemeHandler(kAppScheme, store_);
  profile_->setUrlRequestInterceptor(new RequestFilter(IsOwnPage, this));
  view_->setObjectName("WebBrowser2");
  // The page is ours, not the view's: a page deleted as the view's child calls back into the
  // view while it is going.
  auto* page = new DesktopLinkPage(profile_, {"file"}, IsOwnPage, this);
  page->SetFileRule([this](const QUrl& url) { return IsFileLinkBelow(url, walkedRoot_); });
  page_ = page;
  view_->setPage(page_);
  connect(page_, &QWebEnginePage::loadingChanged, this, &WebPreview::OnLoading);
  menu_ = new PreviewMenu(view_, this);

  const QString noteStyle = "background-color: #FFFFE1; border: 1px solid #999999; padding: 4px;";
  note_->setObjectName("PreviewNote");
  note_->setStyleSheet("QFrame#PreviewNote { " + noteStyle + " }");
  auto* row = new QHBoxLayout(note_);
  row->setContentsMargins(4, 2, 4, 2);
  progress_->setText(QStringLiteral("正在生成网页……"));
  cancel_->setObjectName("PreviewCancel");
  row->addWidget(progress_);
  row->addWidget(cancel_);
  connect(cancel_, &QPushButton::clicked, this, &WebPreview::Cancel);
  note_->adjustSize();
  note_->hide();
  deepNote_->setText(QString::fromUtf8("tree.xml 的文件夹嵌套超过 %1 层：更深的文件夹平铺显示在第 "
                                       "%1 层。")
                         .arg(kMaxLevels));
  deepNote_->setStyleSheet(noteStyle);
  deepNote_->adjustSize();
  deepNote_->hide();
  if (parent) parent->installEventFilter(this);
}

WebPreview::~WebPreview() {
  Cancel();
  if (worker_.joinable()) worker_.join();
  delete view_;
  delete page_;  // before the profile it uses
}

void WebPreview::PlaceNotes() {
  // In the lower corners, clear of the first rows a page shows.
  const int bottom = view_->height() - 8;
  note_->adjustSize();
  note_->move(std::max(8, view_->width() - note_->width() - 24), bottom - note_->height());
  deepNote_->move(8, bottom - deepNote_->height());
}

FindBar* WebPreview::AddFindBar(QWidget* tab, QBoxLayout* layout) {
  FindBar* bar = (new PageFind(view_, tab, layout))->Bar();
  menu_->SetFindAction(bar->FindAction());
  return bar;
}

bool WebPreview::eventFilter(QObject* watched, QEvent* event) {
  // The other tab chosen: a page nobody looks at is not worth waiting for. A window minimised
  // hides spontaneously, and keeps working.
  if (watched == parent() && event->type() == QEvent::Hide && !event->spontaneous()) Cancel();
  if (watched == parent() && event->type() == QEvent::Resize) PlaceNotes();
  return false;
}

void WebPreview::ShowPreview() {
  if (!dataFolder_ || !view_) return;
  if (!platform::Exists(DocumentPath())) {
    // Nothing shown yet: the tab says how it gets a page. Once one was shown it stays.
    if (shown_ == 0) {
      pageUrl_ = NextUrl();
      store_->SetPage(pageUrl_,
                      NotePage(QString::fromUtf8(
                          "还没有网页：在“文本”页选好文件夹后按“开始”，这里就会显示它的树。")));
      view_->load(pageUrl_);
    }
    return;
  }
  busy_ = true;
  deepNote_->hide();
  PlaceNotes();
  note_->show();
  note_->raise();
  if (working_) {
    again_ = true;  // the run under way may predate the document: render once more after it
    return;
  }
  StartTransform();
}

void WebPreview::Cancel() {
  if (!working_) return;
  again_ = false;
  cancelled_->store(true);
  writer_->Cancel();
}

void WebPreview::StartTransform() {
  if (worker_.joinable()) worker_.join();  // finished: its result is what called us
  working_ = true;
  again_ = false;
  // The engine starts on the page at once and reads it as the transformation makes it.
  auto* stream = new PageStream;
  writer_ = stream->writer();
  cancelled_ = std::make_shared<std::atomic<bool>>(false);
  const QUrl url = NextUrl();
  store_->Clear();
  store_->SetStream(url, stream);
  pageUrl_ = url;
  pageLoaded_ = false;
  streamUrl_ = url;
  streamLoading_ = true;
  const std::string document = DocumentPath();
  const bool carried = CarriedStylesheetInPlace(*dataFolder_, document);
  web_lockdown::GuardPeers(page_, !carried);
  view_->load(url);
  worker_ = std::thread([this, document, carried, writer = writer_, cancelled = cancelled_] {
    std::atomic<bool> flattened{false};
    lister::TransformLimits limits;
    limits.maxLevels = kMaxLevels;
    limits.flattened = &flattened;
    limits.memoryBytes = kStylesheetMemory;
    limits.time = kStylesheetTime;
    limits.cancel = cancelled.get();
    QString error;
    try {
      QByteArray piece = carried ? CarriedPolicy() : QByteArray(kPolicy);
      const auto hand = [&] {
        if (!writer->Append(std::exchange(piece, QByteArray()))) {
          throw lister::TransformCancelled("the transformation was cancelled");
        }
      };
      // The page starts at once: the tab no longer shows what it showed before (an earlier
      // error) while a slow stylesheet works.
      hand();
      lister::TransformTreeDocument(
          document,
          [&](std::string_view bytes) {
            piece.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
            if (piece.size() >= kPieceBytes) hand();
          },
          lister::TransformEngine::HeldRows, limits);
      hand();
    } catch (const lister::TransformCancelled&) {
      error = QString::fromUtf8("已取消生成网页");
    } catch (const lister::TransformError& e) {
      error = QString::fromStdString(e.what());
    } catch (const platform::SystemError& e) {
      error = QString::fromStdString(e.path() + ": " + platform::SystemMessage(e.error()));
    } catch (const std::bad_alloc&) {
      error = QString::fromUtf8("内存不足");
    }
    writer->Finish();
    const bool flat = flattened.load();
    QMetaObject::invokeMethod(
        this, [this, error, flat] { OnTransformed(error, flat); }, Qt::QueuedConnection);
  });
}

std::string WebPreview::DocumentPath() const {
  return document_.empty() ? platform::Join(*dataFolder_, lister::kDocumentName) : document_;
}

void WebPreview::SetWalkedRoot(std::string root) { walkedRoot_ = QString::fromStdString(root); }

QUrl WebPreview::NextUrl() {
  // A fresh address for every showing, so nothing of an earlier page is reused.
  return QUrl(QString("%1://%2/page-%3.html").arg(kAppScheme, kHost).arg(++shown_));
}

void WebPreview::OnTransformed(const QString& error, bool flattened) {
  working_ = false;
  if (again_) {
    StartTransform();
    return;
  }
  note_->hide();
  if (!error.isEmpty()) {
    ShowError(error);
    return;
  }
  if (flattened) {
    deepNote_->adjustSize();
    PlaceNotes();
    deepNote_->show();
    deepNote_->raise();
  }
  if (pageLoaded_) Done();
}

void WebPreview::ShowError(const QString& error) {
  // Whatever part of a page was shown goes: the tab says why there is none.
  pageUrl_ = NextUrl();
  pageLoaded_ = false;
  store_->Clear();
  store_->SetPage(pageUrl_, ErrorPage(error));
  // A navigation asked for while the engine still ends the streamed page can be lost: the
  // error page waits for that end.
  if (streamLoading_) {
    errorWaits_ = true;
  } else {
    view_->load(pageUrl_);
  }
}

void WebPreview::Done() {
  busy_ = false;
  note_->hide();
  emit previewShown();
}

void WebPreview::OnLoading(const QWebEngineLoadingInfo& info) {
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
  if (info.url() == streamUrl_) {
    streamLoading_ = false;
    if (std::exchange(errorWaits_, false)) view_->load(pageUrl_);
  }
  // Only the load of the latest page counts, however the loads before it ended.
  if (info.url() != pageUrl_) return;
  pageLoaded_ = true;
  if (busy_ && !working_) Done();
}
