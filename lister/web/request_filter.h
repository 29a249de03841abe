#pragma once
// What a web view may load: every request it makes (pages, frames, scripts, style sheets,
// images, XMLHttpRequest, fetch, WebSocket, form posts, pings) is asked about first.
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <functional>

/// `url`'s port, or its scheme's default port (80 for http and ws, 443 for https and wss) when
/// it names none; -1 for a scheme without one.
int SitePort(const QUrl& url);
/// True when `a` and `b` are of one site: the same scheme, host and port (a scheme's default
/// port when none is given).
bool SameSite(const QUrl& a, const QUrl& b);

class RequestFilter : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT

 public:
  /// `allowed` decides each request by its address; every other request is blocked.
  explicit RequestFilter(std::function<bool(const QUrl&)> allowed, QObject* parent = nullptr);

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  std::function<bool(const QUrl&)> allowed_;
};
