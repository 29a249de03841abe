#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>
#include <optional>
#include <string>
#include <thread>

class QLabel;
class QWebEngineProfile;
class PageStore;

/// The "网页" tab's preview: the browser `WebBrowser2`, which shows tree.xml of the data folder
/// rendered by the stylesheet that the document names.
///
/// The page is served from memory under the program's own scheme and sandboxed: it loads
/// nothing but itself, and only the user's click on a file link leaves it, for the desktop.
class WebPreview : public QObject {
  Q_OBJECT

 public:
  /// Creates `WebBrowser2` as a child of `parent` (the tab). `dataFolder` holds tree.xml and
  /// tree.xsl; without one the tab has nothing to show. The view starts blank.
  WebPreview(std::optional<std::string> dataFolder, QWidget* parent);
  /// Waits for a transformation still under way; deletes `WebBrowser2` and then its page.
  ~WebPreview() override;

  QWebEngineView* WebBrowser2() const { return view_; }

  /// `TabSheet2Show`: when tree.xml exists, renders it afresh (every call, so a new run shows)
  /// on a thread of its own, with a note in the tab while it works; the view shows the page as
  /// it is made, never holding it whole in this process.
  /// When tree.xml is missing, does nothing and the view keeps what it showed. When no page can
  /// be made, the view shows a short error text instead, never the previous page.
  void ShowPreview();

  /// True from ShowPreview until its page (or error text) has loaded.
  bool IsBusy() const { return busy_; }

 signals:
  /// The page (or error text) of the latest ShowPreview has finished loading.
  void previewShown();

 private:
  void StartTransform();
  QUrl NextUrl();
  void OnTransformed(const QString& error);
  void OnLoadFinished();
  void Done();

  std::optional<std::string> dataFolder_;
  QWebEngineProfile* profile_;
  PageStore* store_;
  QPointer<QWebEngineView> view_;
  QWebEnginePage* page_ = nullptr;
  QLabel* progress_;
  std::thread worker_;
  QUrl pageUrl_;
  QUrl finishedUrl_;
  quint64 shown_ = 0;
  bool busy_ = false;
  bool working_ = false;
  bool again_ = false;
};
