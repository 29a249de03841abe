#pragma once
// The line at the bottom of Ramivue's window: on the left what a run is doing or how the last
// one ended, on the right the folder that Start will walk. Long paths are shortened in the
// middle to fit; the whole texts stay readable in the tooltips and to screen readers.
#include <QFrame>
#include <QStringList>
#include <chrono>
#include <string>

#include "lister/core/run_progress.h"

class QLabel;

class StatusLine : public QFrame {
  Q_OBJECT

 public:
  /// How a run ended.
  enum class End { Done, Stopped, Abandoned };

  explicit StatusLine(QWidget* parent = nullptr);

  /// Names `root` as the folder the next Start walks.
  void ShowRoot(const std::string& root);
  /// A run has begun: its counts start from nothing.
  void ShowStarted();
  /// A run's counts and the folder it reads; shown at most every kUpdateInterval, so calling
  /// it at every yield of a run costs a clock read. With `now` shown at once (when the text pane
  /// has just been brought up to date, so that both are drawn in one repaint of the window).
  void ShowProgress(const lister::RunProgress& progress, bool now = false);
  /// How the run ended, with its counts and its time; `where` is the folder that could not be
  /// entered when it was abandoned.
  void ShowEnd(End end, const lister::RunProgress& progress, std::chrono::duration<double> took,
               const std::string& where = {});

  /// The folders the last run skipped, each with its reason, in the tooltip; none clears it.
  void ShowSkipped(const QStringList& folders);

  /// What was typed in the path box is no folder.
  void ShowNotAFolder(const QString& typed);

  /// The pane's text was saved to `path`.
  void ShowSaved(const QString& path);

  /// The left and right texts, whole.
  QString State() const { return state_; }
  QString Root() const { return root_; }

  static constexpr std::chrono::milliseconds kUpdateInterval{100};

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetState(QString text);
  void Elide();

  QLabel* stateLabel_;
  QLabel* rootLabel_;
  QString state_;
  QString root_;
  std::chrono::steady_clock::time_point shown_;
};
