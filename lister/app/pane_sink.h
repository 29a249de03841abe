#pragma once
// The text pane as the run's text sink. Lines are gathered and handed to the pane in batches
// (at the run's yield points and at its end), so a run over many files stays quick while the
// pane still visibly grows.
#include <string>

#include "lister/core/line_sink.h"

class QPlainTextEdit;

class PaneSink : public lister::LineSink {
 public:
  explicit PaneSink(QPlainTextEdit* pane) : pane_(pane) {}

  /// Gathers `line` for the next Flush().
  void Line(std::string_view line) override;
  /// Appends the gathered lines to the pane, each as its own line.
  void Flush();

 private:
  QPlainTextEdit* pane_;
  std::string pending_;
  bool havePending_ = false;
};

/// The pane's text as Save writes it: every line followed by CR LF, UTF-8, nothing for an
/// empty pane.
std::string PaneBytes(const QPlainTextEdit& pane);
