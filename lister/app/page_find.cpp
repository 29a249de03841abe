#include "lister/app/page_find.h"

#include <QBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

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
  // The engine finds only elements: rows the page still holds as data are made first where
  // their labels match, and then found with the rest.
  made_ = text;
  const QString quoted =
      QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
  view_->page()->runJavaScript("window.RamivueRows ? RamivueRows.find(" + quoted + "[0]) : 0",
                               [find](const QVariant&) { find(); });
}

void PageFind::Stop() { view_->page()->findText(QString()); }
