#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "lister/web/page_stream.h"

class FindBar;
class PreviewMenu;
class QBoxLayout;
class QFrame;
class QLabel;
class QPushButton;
class QWebEngineLoadingInfo;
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
  /// tree.xsl; without one the tab has nothing to show. The view starts blank. When `parent`
  /// is hidden (the other tab is chosen), a page still being made is cancelled.
  WebPreview(std::optional<std::string> dataFolder, QWidget* parent);
  /// Cancels a transformation still under way and waits for it, which takes moments whatever
  /// the stylesheet does; deletes `WebBrowser2` and then its page.
  ~WebPreview() override;

  QWebEngineView* WebBrowser2() const { return view_; }
  /// The view's context menu.
  PreviewMenu* Menu() const { return menu_; }
  /// Adds the find bar of the page to `layout` (below the view, in `tab`); its 查找 joins the
  /// context menu.
  FindBar* AddFindBar(QWidget* tab, QBoxLayout* layout);

  /// `TabSheet2Show`: when tree.xml exists, renders it afresh (every call, so a new run shows)
  /// on a thread of its own, with a note in the tab (and its 取消) while it works; the view shows
  /// the page as it is made, the maker waiting for the engine, never holding it whole in this
  /// process. When tree.xml is missing, does nothing and the view keeps what it showed. When no
  /// page can be made, the view shows a short error text instead, never the previous page.
  /// A stylesheet other than the carried one runs in a child process with a time and a memory
  /// limit. Folders nested deeper than the engine can show come out flat, and a note says so.
  void ShowPreview();

  /// From now on the preview shows the tree document at `document` (the window's own copy of
  /// its latest run, beside tree.xml), not the data folder's tree.xml.
  void SetDocument(std::string document) { document_ = std::move(document); }
  /// The tree document the preview shows.
  std::string DocumentPath() const;
  /// The folder the shown document's walk started at: only a file link below it leaves the
  /// page for the desktop. None set: no file link does.
  void SetWalkedRoot(std::string root);

  /// Stops the page being made (the note's 取消): the view says it was cancelled.
  void Cancel();

  /// True from ShowPreview until its page (or error text) has loaded.
  bool IsBusy() const { return busy_; }

  /// The deepest folder nesting shown as nested.
  static constexpr std::size_t kMaxLevels = 250;

 signals:
  /// The page (or error text) of the latest ShowPreview has finished loading.
  void previewShown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StartTransform();
  QUrl NextUrl();
  void OnTransformed(const QString& error, bool flattened);
  void OnLoading(const QWebEngineLoadingInfo& info);
  void ShowError(const QString& error);
  void PlaceNotes();
  void Done();

  std::optional<std::string> dataFolder_;
  std::string document_;  // the document shown; empty: the data folder's tree.xml
  QString walkedRoot_;

  QWebEngineProfile* profile_;
  PageStore* store_;
  QPointer<QWebEngineView> view_;
  QWebEnginePage* page_ = nullptr;
  PreviewMenu* menu_;
  QFrame* note_;
  QLabel* progress_;
  QPushButton* cancel_;
  QLabel* deepNote_;
  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> cancelled_;
  std::shared_ptr<PageStream::Writer> writer_;
  QUrl pageUrl_;
  bool pageLoaded_ = false;
  QUrl streamUrl_;  // the latest streamed page, and whether the engine still loads it
  bool streamLoading_ = false;
  bool errorWaits_ = false;  // an error page to load once it has ended
  quint64 shown_ = 0;
  bool busy_ = false;
  bool working_ = false;
  bool again_ = false;
};
