#pragma once
// What a web view may load: every request it makes (pages, frames, scripts, style sheets,
// images, XMLHttpRequest, fetch, WebSocket, form posts, pings) is asked about first.
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <functional>

class RequestFilter : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT

 public:
  /// `allowed` decides each request by its address; every other request is blocked.
  explicit RequestFilter(std::function<bool(const QUrl&)> allowed, QObject* parent = nullptr);

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  std::function<bool(const QUrl&)> allowed_;
};
