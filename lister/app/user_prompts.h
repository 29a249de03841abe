#pragma once
// The window's modal questions and messages, behind a seam so that tests can answer them.
#include <QString>

class QFileDialog;
class QWidget;

/// The answer to a folder that a run cannot enter.
enum class UnreadableChoice {
  Skip,     // "跳过": this folder keeps its line and gets an empty node; the run goes on
  SkipAll,  // "全部跳过": so for every such folder until the run ends
  Stop,     // "停止": the run is abandoned, as it always was
};

class UserPrompts {
 public:
  virtual ~UserPrompts() = default;
  /// Shows `text` in a message box titled with the program's name over `parent` and waits
  /// until it is closed.
  virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
  /// Runs `dialog`; returns the confirmed file name, or "" when it was cancelled.
  virtual QString AskSaveFileName(QFileDialog& dialog) = 0;
  /// Shows the run's failure `text` for folder `folder` in a message box titled with the
  /// program's name, with the buttons to skip it, to skip all such folders, or to stop (the
  /// default, also for Escape and for closing the box). A seam that gives no answer shows the
  /// text as a message and stops.
  virtual UnreadableChoice AskUnreadableFolder(QWidget* parent, const QString& text,
                                               const QString& folder);
};

/// The real message box and file dialog.
class QtUserPrompts : public UserPrompts {
 public:
  void ShowMessage(QWidget* parent, const QString& text) override;
  QString AskSaveFileName(QFileDialog& dialog) override;
  UnreadableChoice AskUnreadableFolder(QWidget* parent, const QString& text,
                                       const QString& folder) override;
};

/// The texts of the three buttons of the unreadable-folder box.
inline constexpr const char* kSkipButtonText = "跳过";
inline constexpr const char* kSkipAllButtonText = "全部跳过";
inline constexpr const char* kStopButtonText = "停止";
