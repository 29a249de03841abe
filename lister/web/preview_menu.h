#pragma once
// The preview's context menu: find, expand all and collapse all (through the page's own
// toggles, so the page stays what its stylesheet made), copy when text is selected, and on a
// file link: open it, show it in its folder, copy its path.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QAction;
class QMenu;
class QWebEngineView;

class PreviewMenu : public QObject {
  Q_OBJECT

 public:
  PreviewMenu(QWebEngineView* view, QObject* parent);

  /// The find bar's 查找, offered first in the menu.
  void SetFindAction(QAction* find) { find_ = find; }

  /// Clicks every folder toggle that is in the other state, as the user would, in the page's
  /// own script; a page without the carried script is left as it is.
  void ExpandAll();
  void CollapseAll();

  /// Hands the file to the desktop's opener, as a click on its link does; when there is no
  /// opener, a message says so and names the file.
  void OpenFile(const QUrl& url);
  /// Asks the desktop's file manager to show the file in its folder
  /// (org.freedesktop.FileManager1.ShowItems on the session bus); without one, opens the folder.
  void ShowInFolder(const QUrl& url);

 signals:
  /// The menu is up (tests drive it from here).
  void menuShown(QMenu* menu);

 private:
  void Show(const QPoint& position);
  void Toggle(bool open);
  void NoOpener(const QString& path);

  QWebEngineView* view_;
  QPointer<QAction> find_;
};
