/*
 * Blocks every web request whose address the given predicate rejects.
 */
#include "lister/app/request_filter.h"

RequestFilter::RequestFilter(std::function<bool(const QUrl&)> allowed, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), allowed_(std::move(allowed)) {}

void RequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (!allowed_(info.requestUrl())) info.block(true);
}
