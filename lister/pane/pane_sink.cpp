/*
 * Forwards the run's lines and flushes to the pane's append calls.
 */
#include "lister/pane/pane_sink.h"

#include "lister/pane/line_pane.h"

void PaneSink::Line(std::string_view line) { pane_->AppendLine(line); }

void PaneSink::Flush() { pane_->ShowAppended(); }
