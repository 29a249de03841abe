#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QWebEngineView>

/// The banner panel: the browser `WebBrowser1`, which shows the maker's banner page, or the
/// built-in notice when that page cannot be shown (offline, an error page, someone else's page).
/// Links clicked in it open in the desktop's browser. No message is ever shown.
class Banner : public QObject {
  Q_OBJECT

 public:
  /// Creates `WebBrowser1` as a child of `parent` (`Panel4`); `address` is the banner page,
  /// the build's banner address unless a test gives another.
  explicit Banner(QWidget* parent, QUrl address = DefaultAddress());

  /// The build's banner address (the BANNER_URL setting).
  static QUrl DefaultAddress();

  QWebEngineView* WebBrowser1() const { return view_; }

  /// `FormCreate` step 2: starts loading the banner page and returns at once.
  void StartBanner();

  /// Replaces the inner markup of the body of the current document with `html`.
  void SetBannerHtml(const QString& html);

 signals:
  /// A completed document has been judged: `makersPage` is true when the page holding the
  /// marker word stays, false when the notice was put in its place.
  void bannerSettled(bool makersPage);

 private:
  /// Document complete: ignored while the browser is still busy; otherwise reads the body's
  /// outer markup and, unless it holds the marker word, puts the notice in.
  void WebBrowser1DocumentComplete();

  QUrl address_;
  QPointer<QWebEngineView> view_;
};
