#include "lister/web/preview_menu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "lister/core/caption.h"
#include "lister/web/plain_text_box.h"

namespace {

// Clicks the toggles of the folders whose state is not the one wanted, with the page's own
// Expand, so every attribute, class and sign changes as a click would change it. The deepest
// first, so that a folder closed last hides what was closed inside it.
QString ToggleScript(bool open) {
  return QString(
             "(function () {"
             " if (typeof Expand !== 'function') return -1;"
             " var toggles = document.querySelectorAll('span.clsSpace[onclick]'), n = 0;"
             " for (var i = toggles.length - 1; i >= 0; --i) {"
             "  var item = toggles[i].parentElement;"
             "  var isOpen = String(item.getAttribute('Expanded')).toLowerCase() === 'true';"
             "  if (isOpen !== %1) { Expand(toggles[i]); ++n; }"
             " }"
             // The folders' heights follow what they now show.
             " if (typeof SizeFolders === 'function') SizeFolders();"
             // Rows the page still holds come out the same way when they are made.
             " if (window.RamivueRows) RamivueRows.force(%1);"
             " return n; })()")
      .arg(open ? "true" : "false");
}

}  // namespace

PreviewMenu::PreviewMenu(QWebEngineView* view, QObject* parent) : QObject(parent), view_(view) {
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, &PreviewMenu::Show);
}

void PreviewMenu::Show(const QPoint& position) {
  const QWebEngineContextMenuRequest* request = view_->lastContextMenuRequest();
  auto* menu = new QMenu(view_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const QUrl link = request ? request->linkUrl() : QUrl();
  if (link.isLocalFile()) {
    menu->addAction(QStringLiteral("打开"), this, [this, link] { OpenFile(link); });
    menu->addAction(QStringLiteral("打开所在文件夹"), this, [this, link] { ShowInFolder(link); });
    menu->addAction(QStringLiteral("复制路径"), this, [link] {
      QApplication::clipboard()->setText(QDir::toNativeSeparators(link.toLocalFile()));
    });
    menu->addSeparator();
  }
  if (request && !request->selectedText().isEmpty()) {
    menu->addAction(view_->pageAction(QWebEnginePage::Copy));
  }
  if (find_) menu->addAction(find_);
  menu->addSeparator();
  menu->addAction(QStringLiteral("全部展开"), this, &PreviewMenu::ExpandAll);
  menu->addAction(QStringLiteral("全部折叠"), this, &PreviewMenu::CollapseAll);
  menu->popup(view_->mapToGlobal(position));
  emit menuShown(menu);
}

void PreviewMenu::ExpandAll() { Toggle(true); }

void PreviewMenu::CollapseAll() { Toggle(false); }

void PreviewMenu::Toggle(bool open) { view_->page()->runJavaScript(ToggleScript(open)); }

void PreviewMenu::OpenFile(const QUrl& url) {
  if (!QDesktopServices::openUrl(url)) NoOpener(url.toLocalFile());
}

void PreviewMenu::ShowInFolder(const QUrl& url) {
  const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
  const auto openFolder = [this, folder] {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) NoOpener(folder);
  };
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return openFolder();
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1",
                                                     "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
  // Asked without waiting: a file manager that takes its time never holds the window up.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [watcher, openFolder](QDBusPendingCallWatcher*) {
            if (watcher->isError()) openFolder();
            watcher->deleteLater();
          });
}

void PreviewMenu::NoOpener(const QString& path) {
  auto* box = new QMessageBox(
      QMessageBox::Warning, QString::fromUtf8(lister::kProgramName),
      QString::fromUtf8("找不到打开“%1”的程序。").arg(QDir::toNativeSeparators(path)),
      QMessageBox::Ok, view_);
  box->setObjectName("NoOpenerMessage");
  ShowAsPlainText(*box);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}
