#pragma once
// The window's modal questions and messages, behind a seam so that tests can answer them.
#include <QString>

class QFileDialog;
class QWidget;

class UserPrompts {
 public:
  virtual ~UserPrompts() = default;
  /// Shows `text` in a message box titled with the program's name over `parent` and waits
  /// until it is closed.
  virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
  /// Runs `dialog`; returns the confirmed file name, or "" when it was cancelled.
  virtual QString AskSaveFileName(QFileDialog& dialog) = 0;
};

/// The real message box and file dialog.
class QtUserPrompts : public UserPrompts {
 public:
  void ShowMessage(QWidget* parent, const QString& text) override;
  QString AskSaveFileName(QFileDialog& dialog) override;
};
