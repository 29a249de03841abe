#pragma once
// Find in the preview: the engine's own find in page, which finds the page's text node by node,
// highlights every match and scrolls to the one chosen; rows the page holds as data are made
// first where they match.
#include <QObject>
#include <QString>

#include "lister/pane/find_bar.h"

class QBoxLayout;
class QWebEngineView;

class PageFind : public QObject, public FindTarget {
  Q_OBJECT

 public:
  /// Adds a find bar searching `view`'s page to `layout`, below the view.
  PageFind(QWebEngineView* view, QWidget* tab, QBoxLayout* layout);

  FindBar* Bar() const { return bar_; }

  void Find(const QString& text, bool backward) override;
  void Stop() override;
  QWidget* Searched() const override;

 private:
  QWebEngineView* view_;
  FindBar* bar_;
  QString made_;  // the text whose held rows were made
};
