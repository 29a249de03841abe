#pragma once
// The text pane as the run's text sink. Each line goes straight into the pane's store; the pane
// takes them in (its widths, screen readers, its view) in batches, at the run's yield points and
// at its end, and repaints at its own pace, so a run over many files stays quick while the pane
// still visibly grows.
#include "lister/core/line_sink.h"

class LinePane;

class PaneSink : public lister::LineSink {
 public:
  explicit PaneSink(LinePane* pane) : pane_(pane) {}

  /// Stores `line` as the pane's new last line, taken in at the next Flush().
  void Line(std::string_view line) override;
  /// Lets the pane take in the lines stored since the last Flush(); due before the pane's
  /// events run.
  void Flush();

 private:
  LinePane* pane_;
};
