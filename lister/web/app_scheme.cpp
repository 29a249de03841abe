/*
 * Registers the program's URL scheme and answers its requests from memory. SetPage keeps HTML that
 * answers every GET of its address, while SetStream keeps a PageStream that answers one GET and
 * then goes with that request. requestStarted tries the stream first, then the page, and fails
 * everything else; addresses are compared without query or fragment.
 */
#include "lister/web/app_scheme.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "lister/web/page_stream.h"

void RegisterAppScheme() {
  // A scheme not yet registered comes back nameless, so a matching name means an earlier call
  // already registered it.
  if (QWebEngineUrlScheme::schemeByName(kAppScheme).name() == kAppScheme) return;
  QWebEngineUrlScheme scheme(kAppScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Neither local (no access to file:) nor CORS-enabled: its pages are an origin of their own
  // that may fetch nothing, and that nothing else may fetch from.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

PageStore::PageStore(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

namespace {

QString Key(const QUrl& url) { return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment); }

}  // namespace

void PageStore::SetPage(const QUrl& url, QByteArray html) {
  pages_.insert(Key(url), std::move(html));
}

void PageStore::SetStream(const QUrl& url, PageStream* stream) {
  stream->setParent(this);
  delete streams_.take(Key(url));
  streams_.insert(Key(url), stream);
}

void PageStore::Clear() {
  pages_.clear();
  qDeleteAll(streams_);
  streams_.clear();
}

void PageStore::requestStarted(QWebEngineUrlRequestJob* job) {
  // take removes the stream, so a second GET of the address falls back to the stored pages.
  if (PageStream* stream =
          job->requestMethod() == "GET" ? streams_.take(Key(job->requestUrl())) : nullptr) {
    stream->setParent(job);
    job->reply("text/html;charset=UTF-8", stream);
    return;
  }
  const auto page = pages_.constFind(Key(job->requestUrl()));
  if (page == pages_.constEnd() || job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(*page);
  buffer->open(QIODevice::ReadOnly);
  job->reply("text/html;charset=UTF-8", buffer);
}
