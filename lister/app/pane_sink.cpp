/*
 * Hands each line of a run to the pane, and on Flush has the pane show them.
 */
#include "lister/app/pane_sink.h"

#include "lister/app/line_pane.h"

void PaneSink::Line(std::string_view line) { pane_->AppendLine(line); }

void PaneSink::Flush() { pane_->ShowAppended(); }
