#pragma once
// The program's own URL scheme: pages it makes are served to its web views from memory under
// it, so they have no file: origin and no page file is ever written.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class PageStream;

/// The scheme's name: its addresses read "ramivue://HOST/PATH".
inline constexpr const char* kAppScheme = "ramivue";

/// Registers the scheme with the web engine. Must run before the application object exists
/// (the engine reads registrations once, when it starts); later calls do nothing.
void RegisterAppScheme();

/// Serves the pages put into it to one profile's views; every other address of the scheme fails.
class PageStore : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  explicit PageStore(QObject* parent = nullptr);

  /// Makes `url` (of the scheme) answer with `html` (UTF-8) from now on; the bytes are shared,
  /// not copied, with every request that reads them.
  void SetPage(const QUrl& url, QByteArray html);
  /// Makes `url` answer once with what `stream` delivers; takes the stream, which goes with the
  /// request that reads it (or with the next Clear when none does).
  void SetStream(const QUrl& url, PageStream* stream);
  /// Forgets every page and unread stream, so their memory goes once no view reads them.
  void Clear();

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QHash<QString, QByteArray> pages_;
  QHash<QString, PageStream*> streams_;
};
