#pragma once
// The text pane as the run's text sink. Lines are gathered and handed to the pane in batches
// (at the run's yield points and at its end); the pane repaints at its own pace, so a run over
// many files stays quick while the pane still visibly grows.
#include "lister/app/pane_lines.h"
#include "lister/core/line_sink.h"

class LinePane;

class PaneSink : public lister::LineSink {
 public:
  explicit PaneSink(LinePane* pane) : pane_(pane) {}

  /// Gathers `line` for the next Flush().
  void Line(std::string_view line) override;
  /// Appends the gathered lines to the pane, each as its own line.
  void Flush();

 private:
  LinePane* pane_;
  PaneLines pending_;
};
