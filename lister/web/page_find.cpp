#include "lister/web/page_find.h"

#include <QBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Before the engine's find: rows the page holds as data are made where their labels hold the
// text, and closed folders that hold a matching label are opened with the page's own toggles
// (the engine finds no hidden text). %1 is the text as a JSON array of one string.
constexpr const char* kRevealScript =
    "(function (text) {"
    " if (window.RamivueRows) RamivueRows.find(text);"
    " if (typeof Expand !== 'function') return 0;"
    " var wanted = text.toLowerCase(), opened = 0;"
    " var labels = document.querySelectorAll('div.hide span[title]');"
    " for (var i = 0; i < labels.length; i++) {"
    "  if (labels[i].textContent.toLowerCase().indexOf(wanted) < 0) continue;"
    "  for (var list = labels[i].closest('div.hide'); list;"
    "       list = list.parentElement.closest('div.hide')) {"
    "   var toggle = list.parentElement.querySelector(':scope > span.clsSpace');"
    "   if (toggle && Expand(toggle)) opened++;"
    "  }"
    " }"
    " if (opened && window.RamivueRows) RamivueRows.resize();"
    " else if (opened && typeof SizeFolders === 'function') SizeFolders();"
    " return opened; })(%1[0])";

}  // namespace

PageFind::PageFind(QWebEngineView* view, QWidget* tab, QBoxLayout* layout)
    : QObject(view), view_(view), bar_(new FindBar(this, tab)) {
  layout->addWidget(bar_);
  // A new page holds its rows again, and a page that was still loading had not yet told what
  // it holds.
  connect(view_, &QWebEngineView::loadStarted, this, [this] { made_.clear(); });
  connect(view_, &QWebEngineView::loadFinished, this, [this] { made_.clear(); });
  connect(view_->page(), &QWebEnginePage::findTextFinished, this,
          [this](const QWebEngineFindTextResult& result) {
            if (bar_->isVisible() && !bar_->Field()->text().isEmpty()) {
              bar_->ShowResult(result.activeMatch(), result.numberOfMatches());
            }
          });
}

QWidget* PageFind::Searched() const { return view_; }

void PageFind::Find(const QString& text, bool backward) {
  // The engine searches afresh when the text changed, and moves on from the last match when not.
  const auto find = [view = QPointer<QWebEngineView>(view_), text, backward] {
    if (!view) return;
    view->page()->findText(text,
                           backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
  };
  if (text.isEmpty() || text == made_) return find();
  // The engine finds only shown elements: what holds the text is made and shown first.
  made_ = text;
  const QString quoted =
      QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
  view_->page()->runJavaScript(QString(kRevealScript).arg(quoted),
                               [find](const QVariant&) { find(); });
}

void PageFind::Stop() { view_->page()->findText(QString()); }
