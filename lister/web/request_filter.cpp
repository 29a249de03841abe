/*
 * Decides whether two addresses are one site by scheme, host and resolved port, and blocks each
 * engine request the given predicate refuses.
 */
#include "lister/web/request_filter.h"

int SitePort(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == "http" || scheme == "ws") return url.port(80);
  if (scheme == "https" || scheme == "wss") return url.port(443);
  return url.port(-1);
}

bool SameSite(const QUrl& a, const QUrl& b) {
  // An address without a host, such as a file URL, matches nothing, not even itself.
  return !a.host().isEmpty() && a.scheme().toLower() == b.scheme().toLower() &&
         a.host() == b.host() && SitePort(a) == SitePort(b);
}

RequestFilter::RequestFilter(std::function<bool(const QUrl&)> allowed, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), allowed_(std::move(allowed)) {}

void RequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (!allowed_(info.requestUrl())) info.block(true);
}
