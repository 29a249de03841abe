#include "lister/app/web_preview.h"

#include <QUrl>
#include <QWebEngineView>
#include <QWidget>
#include <cstdio>

#include "lister/app/desktop_link_page.h"
#include "lister/core/document_file.h"
#include "lister/core/html_export.h"
#include "lister/core/xslt_transform.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace {
// Loaded from a file rather than handed over in memory: the engine refuses in-memory pages
// over 2 MB, and a large tree renders to far more.
constexpr const char* kPageName = ".tree-preview.html";
}  // namespace

WebPreview::WebPreview(std::optional<std::string> dataFolder, QWidget* parent)
    : QObject(parent),
      hasDataFolder_(dataFolder.has_value()),
      dataFolder_(dataFolder.value_or("")),
      view_(new QWebEngineView(parent)) {
  view_->setObjectName("WebBrowser2");
  view_->setPage(new DesktopLinkPage(view_));
}

WebPreview::~WebPreview() {
  if (hasDataFolder_) std::remove(PagePath().c_str());
}

std::string WebPreview::PagePath() const { return platform::Join(dataFolder_, kPageName); }

void WebPreview::ShowPreview() {
  const std::string document = platform::Join(dataFolder_, lister::kDocumentName);
  if (!hasDataFolder_ || !platform::Exists(document) || !view_) return;
  try {
    lister::ExportHtml(document, PagePath());
  } catch (const lister::TransformError& e) {
    ShowError(QString::fromStdString(e.what()));
    return;
  } catch (const platform::SystemError& e) {
    ShowError(QString::fromStdString("Cannot create file \"" + e.path() + "\". " +
                                     platform::SystemMessage(e.error())));
    return;
  }
  view_->load(QUrl::fromLocalFile(QString::fromStdString(PagePath())));
}

void WebPreview::ShowError(const QString& text) {
  view_->setHtml("<html><head><title></title></head><body><p>Cannot show tree.xml: " +
                 text.toHtmlEscaped() + "</p></body></html>");
}
