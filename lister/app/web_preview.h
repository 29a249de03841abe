#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebEngineView>
#include <optional>
#include <string>

/// The "网页" tab's preview: the browser `WebBrowser2`, which shows tree.xml of the data folder
/// rendered by the stylesheet that the document names.
class WebPreview : public QObject {
  Q_OBJECT

 public:
  /// Creates `WebBrowser2` as a child of `parent` (the tab). `dataFolder` holds tree.xml and
  /// tree.xsl; without one there is never anything to show. The view starts blank.
  WebPreview(std::optional<std::string> dataFolder, QWidget* parent);
  /// Removes the page file the preview wrote.
  ~WebPreview() override;

  QWebEngineView* WebBrowser2() const { return view_; }

  /// `TabSheet2Show`: when tree.xml exists, renders it afresh (every call, so a new run shows)
  /// and loads the page from a file beside the document, so the page's base is the document's
  /// folder and its script and file links work. When tree.xml is missing, does nothing and the
  /// view keeps what it showed. When no page can be made, the view shows a short error text
  /// instead, never the previous page.
  void ShowPreview();

  /// The file the rendered page is written to before loading: beside tree.xml, hidden.
  std::string PagePath() const;

 private:
  void ShowError(const QString& text);

  bool hasDataFolder_;
  std::string dataFolder_;
  QPointer<QWebEngineView> view_;
};
