#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QWebEngineView>
#include <chrono>

class PageStore;
class QTimer;
class QWebEngineProfile;

/// The banner panel: the browser `WebBrowser1`, which shows the maker's banner page, or the
/// built-in notice when that page cannot be shown (offline, an error page, someone else's page).
/// The page may load from the banner's own site only (its scheme, host and port), never a local
/// file; its links open in the desktop's browser, and only when the user clicks them. A page
/// still loading after `patience` gives way to the notice. No message is ever shown.
class Banner : public QObject {
  Q_OBJECT

 public:
  /// Creates `WebBrowser1` as a child of `parent` (`Panel4`); `address` is the banner page,
  /// the build's banner address unless a test gives another; `patience` how long it may take.
  explicit Banner(QWidget* parent, QUrl address = DefaultAddress(),
                  std::chrono::milliseconds patience = std::chrono::seconds(10));
  /// Deletes `WebBrowser1` and then its page, which must go before the profile it uses.
  ~Banner() override;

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
  /// outer markup and, unless it holds the marker word, puts the notice in. The notice goes
  /// into a blank page of the program's own, styled as a plain page (an engine's error page
  /// would lend it its grey look), not into whatever page failed.
  void WebBrowser1DocumentComplete();
  bool MayLoad(const QUrl& url) const;
  /// The page took too long: the notice goes in, and no later judgement of the page counts.
  void GiveUp();

  QUrl address_;
  QUrl noticeUrl_;
  QWebEngineProfile* profile_;
  PageStore* store_;
  QPointer<QWebEngineView> view_;
  QWebEnginePage* page_ = nullptr;
  QTimer* patience_;
  bool gaveUp_ = false;
};
