#include "lister/app/page_find.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

PageFind::PageFind(QWebEngineView* view, QWidget* tab, QBoxLayout* layout)
    : QObject(view), view_(view), bar_(new FindBar(this, tab)) {
  layout->addWidget(bar_);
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
  view_->page()->findText(text,
                          backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

void PageFind::Stop() { view_->page()->findText(QString()); }
