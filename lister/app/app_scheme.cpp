#include "lister/app/app_scheme.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

void RegisterAppScheme() {
  if (QWebEngineUrlScheme::schemeByName(kAppScheme).name() == kAppScheme) return;
  QWebEngineUrlScheme scheme(kAppScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Neither local (no access to file:) nor CORS-enabled: its pages are an origin of their own
  // that may fetch nothing, and that nothing else may fetch from.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

PageStore::PageStore(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

void PageStore::SetPage(const QUrl& url, QByteArray html) {
  pages_.insert(url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment), std::move(html));
}

void PageStore::Clear() { pages_.clear(); }

void PageStore::requestStarted(QWebEngineUrlRequestJob* job) {
  const auto page =
      pages_.constFind(job->requestUrl().toString(QUrl::RemoveQuery | QUrl::RemoveFragment));
  if (page == pages_.constEnd() || job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(*page);
  buffer->open(QIODevice::ReadOnly);
  job->reply("text/html;charset=UTF-8", buffer);
}
