#pragma once
// The find bar under a tab: a text field, previous and next, the count of matches, and a close
// button. Ctrl+F (and the 查找 entry of the tab's context menus) opens it; Enter and F3 go to the
// next match, Shift+Enter and Shift+F3 to the previous one; Esc closes it. What it searches is
// a FindTarget's business.
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;

/// What a find bar searches: the text pane's store, or the preview's page.
class FindTarget {
 public:
  virtual ~FindTarget() = default;
  /// Goes to the next (or, `backward`, the previous) match of `text`, case-insensitively,
  /// searching afresh when `text` or what is searched changed; answers through the bar's
  /// ShowResult (and ShowProgress while a long search runs).
  virtual void Find(const QString& text, bool backward) = 0;
  /// The bar was closed, or its text emptied: drop the matches.
  virtual void Stop() = 0;
  /// What is searched, which gets the focus back when the bar closes.
  virtual QWidget* Searched() const = 0;
};

class FindBar : public QWidget {
  Q_OBJECT

 public:
  /// A hidden bar searching `target` (not owned); its 查找 action is added to `tab`, so that
  /// Ctrl+F anywhere in the tab opens it.
  FindBar(FindTarget* target, QWidget* tab);

  /// The 查找 action (Ctrl+F), for the context menus of what the tab shows.
  QAction* FindAction() const { return open_; }
  QLineEdit* Field() const { return field_; }
  /// The count as shown: "3/120", "无匹配", or the progress of a search.
  QString CountText() const;

 public slots:
  /// Shows the bar and puts the focus in its field, the field's text selected.
  void Open();
  void Close();
  void Next();
  void Previous();
  /// The match `active` (from 1; 0 when none is chosen) of `count`.
  void ShowResult(int active, int count);
  /// A search under way, `percent` done.
  void ShowProgress(int percent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Search(bool backward);

  FindTarget* target_;
  QAction* open_;
  QLineEdit* field_;
  QToolButton* previous_;
  QToolButton* next_;
  QLabel* count_;
};
